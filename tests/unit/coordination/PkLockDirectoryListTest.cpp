/*
 * Checks how a list of directory locks numbers, owns and releases its entries. Add takes either a
 * finished lock or a folder to lock, and answers with a number from 1 to 127, or 0 when nothing
 * was added. That number is what Remove needs to release the lock again. Whether a folder is
 * really held is tested from outside, by trying to lock it with a separate PkLockDirectory.
 */
#include "coordination/PkLockDirectoryList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TempDir.h"
#include "coordination/PkLockDirectory.h"

namespace {

using rlu::test::TempDir;

const char* const kLockFile = ".RLLock.lck";

// Numbering does not depend on what a lock holds, so these locks hold nothing.
int AddBlank(PkLockDirectoryList& list) {
  auto lock = std::make_unique<PkLockDirectory>();
  const int lockNo = list.Add(lock.get());
  // The list owns the lock only when it gave out a number; after a 0 the lock stays with the
  // unique_ptr and is destroyed here.
  if (lockNo != 0) lock.release();
  return lockNo;
}

bool LockableByOthers(const TempDir& dir) {
  PkLockDirectory probe;
  // The probe's own lock ends with the probe on return, so asking does not leave the folder
  // locked.
  return probe.LockDirectory(dir.path().c_str()) == 1;
}

TEST(PkLockDirectoryList, HandsOutNumbersInRotation) {
  PkLockDirectoryList list;
  EXPECT_EQ(AddBlank(list), 1);
  EXPECT_EQ(AddBlank(list), 2);
  EXPECT_EQ(AddBlank(list), 3);
  // The freed 2 is not reused at once: the search goes on after 3 and gives 4.
  list.Remove(2);
  EXPECT_EQ(AddBlank(list), 4);
  for (int expected = 5; expected <= 127; ++expected) ASSERT_EQ(AddBlank(list), expected);

  // Past 127 the rotation starts again at 1, skipping numbers in use.
  list.Remove(126);
  // 1 is in use, so the wrapped search stops at 2, and the next one passes 3 to 125 before it
  // finds 126.
  EXPECT_EQ(AddBlank(list), 2);
  EXPECT_EQ(AddBlank(list), 126);
  // All 127 in use: the 128th is refused, and the search starts over from 1.
  EXPECT_EQ(AddBlank(list), 0);
  // Freed in the order 50, 9 but given out as 9, 50: position decides, not the time of release.
  list.Remove(50);
  list.Remove(9);
  EXPECT_EQ(AddBlank(list), 9);
  EXPECT_EQ(AddBlank(list), 50);
}

TEST(PkLockDirectoryList, AddWithADirectoryLocksIt) {
  TempDir first, second, missing;
  const std::string missingPath = missing.path() + "gone";
  PkLockDirectoryList list;
  EXPECT_EQ(list.Add(first.path().c_str()), 1);
  EXPECT_FALSE(LockableByOthers(first));
  // A folder already locked, a missing one and no folder at all: nothing is held, 0 answered.
  PkLockDirectoryList other;
  EXPECT_EQ(other.Add(first.path().c_str()), 0);
  EXPECT_EQ(other.Add(missingPath.c_str()), 0);
  // The cast picks the folder overload; a bare nullptr would fit the lock pointer just as well and
  // not compile.
  EXPECT_EQ(other.Add(static_cast<const char*>(nullptr)), 0);

  const int secondNo = list.Add(second.path().c_str());
  EXPECT_EQ(secondNo, 2);
  list.Remove(secondNo);
  EXPECT_TRUE(LockableByOthers(second));
  EXPECT_FALSE(LockableByOthers(first));
}

TEST(PkLockDirectoryList, RemoveIgnoresNumbersItDoesNotHold) {
  TempDir dir;
  PkLockDirectoryList list;
  ASSERT_EQ(list.Add(dir.path().c_str()), 1);
  // 0, -1, 128 and 1000 lie outside the range, while 2 lies inside it but is not in use.
  for (int lockNo : {0, -1, 128, 2, 1000}) list.Remove(lockNo);
  EXPECT_FALSE(LockableByOthers(dir));
  EXPECT_EQ(AddBlank(list), 2);
}

TEST(PkLockDirectoryList, DestructionUnlocksEverything) {
  TempDir first, second;
  {
    PkLockDirectoryList list;
    auto own = std::make_unique<PkLockDirectory>();
    ASSERT_EQ(own->LockDirectory(first.path().c_str()), 1);
    // The lock was taken before it was added, and the list must release it just like one it took
    // itself.
    ASSERT_EQ(list.Add(own.release()), 1);
    ASSERT_EQ(list.Add(second.path().c_str()), 2);
  }
  EXPECT_TRUE(LockableByOthers(first));
  EXPECT_TRUE(LockableByOthers(second));
}

TEST(PkLockDirectoryList, DeleteAfterUnlockGoesToLocksAddedFromThenOn) {
  TempDir kept, deleted;
  PkLockDirectoryList list;
  const int keptNo = list.Add(kept.path().c_str());
  EXPECT_EQ(list.GetDeleteAfterUnlock(), 0);
  // The setting is fixed for a lock when it is added, so the folder added above keeps its lock
  // file after Remove.
  EXPECT_EQ(list.SetDeleteAfterUnlock(1), 1);
  EXPECT_EQ(list.GetDeleteAfterUnlock(), 1);
  const int deletedNo = list.Add(deleted.path().c_str());
  list.Remove(keptNo);
  list.Remove(deletedNo);
  EXPECT_NE(::GetFileAttributesA(kept.file(kLockFile).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(::GetFileAttributesA(deleted.file(kLockFile).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(PkLockDirectoryList, NullOrRepeatedLockTakesNoNewNumber) {
  PkLockDirectoryList list;
  EXPECT_EQ(AddBlank(list), 1);
  EXPECT_EQ(list.Add(static_cast<PkLockDirectory*>(nullptr)), 0);
  auto* lock = new PkLockDirectory;
  EXPECT_EQ(list.Add(lock), 2);
  EXPECT_EQ(list.Add(lock), 2);  // destroyed once, with the list
  EXPECT_EQ(AddBlank(list), 3);
}

}  // namespace
