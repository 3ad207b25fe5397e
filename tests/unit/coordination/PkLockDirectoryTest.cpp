/*
 * Checks a folder lock that is held by keeping a lock file open inside the folder. LockDirectory
 * creates or reuses the file and answers 1, or 0 when the folder is held or unusable;
 * UnlockDirectory or destruction lets go. The mere existence of the file therefore means nothing,
 * only an open handle does. A PkLockDirectory remembers the folder from SetLockDirectory or from a
 * failed attempt, so LockDirectory without an argument and IsLocked work on it later. The last
 * tests hold the lock in a child process, with named events keeping both sides in step.
 */
#include "coordination/PkLockDirectory.h"

#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"
#include "NamedEvent.h"
#include "TempDir.h"

namespace {

using rlu::test::ChildProcess;
using rlu::test::kChildDeadlineMs;
using rlu::test::kChildReadyMs;
using rlu::test::NamedEvent;
using rlu::test::ReadFileText;
using rlu::test::TempDir;
using rlu::test::WriteFileText;

const std::string kMessage = "Ravenledge Lock File - Do Not Delete!\n\n";
const char* const kLockFile = ".RLLock.lck";

bool Exists(const std::string& path) {
  // True for a folder of that name too; any failure to read the attributes counts as absence.
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The folder without its trailing backslash, as callers often pass it.
std::string Bare(const TempDir& dir) { return dir.path().substr(0, dir.path().size() - 1); }

// args: folder, ready event, release event. Locks the folder and holds it until released.
RLU_CHILD_MAIN(hold_lock) {
  // Each failure has its own exit code, which the parent prints when the ready event does not
  // arrive.
  if (args.size() != 3) return 2;
  PkLockDirectory lock;
  if (!lock.LockDirectory(args[0].c_str())) return 3;
  // Signalled only once the lock is held, so a parent that saw the event can rely on finding the
  // folder locked.
  if (!NamedEvent::Set(args[1])) return 4;
  // The deadline keeps the child from waiting forever if its parent is gone. Either way it returns
  // normally, and the destructor releases the lock before the process ends.
  NamedEvent::Wait(args[2], kChildDeadlineMs);
  return 0;
}

TEST(PkLockDirectory, LockWritesTheMessageAndKeepsEveryoneElseOut) {
  TempDir dir;
  PkLockDirectory holder;
  ASSERT_EQ(holder.LockDirectory(Bare(dir).c_str()), 1);

  // The trailing backslash makes no difference to the lock file.
  PkLockDirectory other;
  EXPECT_EQ(other.LockDirectory(dir.path().c_str()), 0);
  // The failed attempt left its folder behind, so this object can report a lock that someone else
  // holds.
  EXPECT_EQ(other.IsLocked(), 1);
  // A second lock by the holder itself is refused too, and the first one stays.
  EXPECT_EQ(holder.LockDirectory(), 0);
  EXPECT_EQ(holder.IsLocked(), 1);
  EXPECT_EQ(other.LockDirectory(), 0);

  // Nobody can read the file while it is held, so its text is checked after the unlock.
  holder.UnlockDirectory();
  EXPECT_EQ(ReadFileText(dir.file(kLockFile)), kMessage);
  // 37 characters of text and two line feeds.
  EXPECT_EQ(kMessage.size(), 39u);
}

TEST(PkLockDirectory, UnlockLeavesAStaleFileThatIsReusedAsItIs) {
  TempDir dir;
  {
    PkLockDirectory lock;
    ASSERT_EQ(lock.LockDirectory(dir.path().c_str()), 1);
    EXPECT_EQ(lock.UnlockDirectory(), 0);
    EXPECT_EQ(lock.IsLocked(), 0);
    // Unlocking with nothing held is harmless and gives the same answer as a real unlock.
    EXPECT_EQ(lock.UnlockDirectory(), 0);
  }
  // Different text makes a rewrite visible: the message goes only into a file that the lock
  // creates, not into one it finds.
  ASSERT_TRUE(WriteFileText(dir.file(kLockFile), "left by someone"));
  PkLockDirectory next;
  // No folder has been set yet, so there is nothing that could be locked.
  EXPECT_EQ(next.IsLocked(), 0);
  ASSERT_EQ(next.LockDirectory(dir.path().c_str()), 1);
  EXPECT_EQ(next.IsLocked(), 1);
  next.UnlockDirectory();
  EXPECT_EQ(ReadFileText(dir.file(kLockFile)), "left by someone");
}

TEST(PkLockDirectory, DeleteAfterUnlockRemovesTheFile) {
  TempDir dir;
  PkLockDirectory lock;
  EXPECT_EQ(lock.GetDeleteAfterUnlock(), 0);
  EXPECT_EQ(lock.SetDeleteAfterUnlock(1), 1);
  EXPECT_EQ(lock.GetDeleteAfterUnlock(), 1);
  ASSERT_EQ(lock.LockDirectory(dir.path().c_str()), 1);
  ASSERT_TRUE(Exists(dir.file(kLockFile)));
  lock.UnlockDirectory();
  EXPECT_FALSE(Exists(dir.file(kLockFile)));
}

TEST(PkLockDirectory, DestructionUnlocks) {
  TempDir dir;
  {
    PkLockDirectory lock;
    ASSERT_EQ(lock.LockDirectory(dir.path().c_str()), 1);
  }
  PkLockDirectory next;
  EXPECT_EQ(next.LockDirectory(dir.path().c_str()), 1);
}

TEST(PkLockDirectory, BadDirectoriesLockNothing) {
  TempDir dir;
  const std::string missing = dir.path() + "missing";
  // 300 characters exceed MAX_PATH (260) whatever the length of the temporary folder's path.
  const std::string tooLong = dir.path() + std::string(300, 'd');
  const struct {
    const char* what;
    const char* directory;
    int setResult;
  } cases[] = {
      {"null", nullptr, 0},
      {"empty", "", 0},
      {"too long for a path", tooLong.c_str(), 0},
      {"missing folder", missing.c_str(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PkLockDirectory lock;
    // Setting a folder checks only the form of the path. The missing folder is therefore accepted
    // with 1 and fails at the lock, while the other three are refused here.
    EXPECT_EQ(lock.SetLockDirectory(c.directory), c.setResult);
    EXPECT_EQ(lock.LockDirectory(), 0);
    EXPECT_EQ(lock.IsLocked(), 0);
    EXPECT_EQ(lock.LockDirectory(c.directory), 0);
  }
  EXPECT_EQ(PkLockDirectory().LockDirectory(), 0);
}

TEST(PkLockDirectory, PathsUpToTheLimitAreTakenLongerOnesRefused) {
  TempDir dir;
  // With the backslash and ".RLLock.lck" the lock file path is exactly MAX_PATH - 1 bytes.
  const std::string longest = dir.path() + std::string(MAX_PATH - 1 - dir.path().size() - 12, 'n');
  ASSERT_TRUE(::CreateDirectoryA(longest.c_str(), nullptr));
  PkLockDirectory lock;
  // The folder path has 247 characters; the backslash and the 11 characters of the name bring it
  // to 259, which leaves one byte of MAX_PATH for the NUL.
  EXPECT_EQ(lock.LockDirectory(longest.c_str()), 1);
  EXPECT_TRUE(Exists(longest + "\\" + kLockFile));
  lock.UnlockDirectory();

  const std::string oneMore = longest + "m";
  ASSERT_TRUE(::CreateDirectoryA(oneMore.c_str(), nullptr));
  EXPECT_EQ(lock.SetLockDirectory(oneMore.c_str()), 0);
  // The refused path also clears the folder set before. Otherwise this call would lock the shorter
  // folder again, which is free by now.
  EXPECT_EQ(lock.LockDirectory(), 0);
}

TEST(PkLockDirectory, HeldLockKeepsItsDirectory) {
  TempDir first, second;
  PkLockDirectory lock;
  EXPECT_EQ(lock.SetDeleteAfterUnlock(1), 1);
  ASSERT_EQ(lock.LockDirectory(first.path().c_str()), 1);
  // Gives the second folder a file of its own, so that an unlock aimed at the wrong folder would
  // be seen to delete it.
  ASSERT_TRUE(WriteFileText(second.file(kLockFile), "second's own"));

  // While a lock is held the folder cannot be changed, because the unlock must delete the file
  // that was locked, in the first folder.
  EXPECT_EQ(lock.SetLockDirectory(second.path().c_str()), 0);
  EXPECT_EQ(lock.LockDirectory(second.path().c_str()), 0);
  EXPECT_EQ(lock.IsLocked(), 1);
  lock.UnlockDirectory();
  EXPECT_FALSE(Exists(first.file(kLockFile)));
  EXPECT_EQ(ReadFileText(second.file(kLockFile)), "second's own");
}

TEST(PkLockDirectory, HeldLockIsNotTakenAgainWhenItsFolderMoved) {
  TempDir dir;
  const std::string folder = dir.file("Payroll"), moved = dir.file("Moved");
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  PkLockDirectory lock;
  ASSERT_EQ(lock.LockDirectory(folder.c_str()), 1);
  if (!::MoveFileA(folder.c_str(), moved.c_str())) {
    GTEST_SKIP() << "this file system keeps a folder with an open file in place";
  }
  // The old path now leads to an empty folder that could be locked, so the refusal below has to
  // come from the lock already held.
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));

  EXPECT_EQ(lock.LockDirectory(), 0);
  EXPECT_FALSE(Exists(folder + "\\" + kLockFile));
  // The handle it held is the one the unlock closes.
  lock.UnlockDirectory();
  PkLockDirectory next;
  EXPECT_EQ(next.LockDirectory(moved.c_str()), 1);
}

TEST(PkLockDirectoryAcrossProcesses, HeldUntilTheOtherProcessUnlocks) {
  TempDir dir;
  NamedEvent ready("lock-ready"), release("lock-release");
  ChildProcess holder("hold_lock", {dir.path(), ready.name(), release.name()});
  ASSERT_TRUE(holder.waitForSignal(ready.handle(), kChildReadyMs))
      << "not ready; exit code " << holder.exitCode() << " (259 while it runs)";

  PkLockDirectory lock;
  // Fails, but stores the folder that IsLocked and the argument-free LockDirectory use further
  // down.
  EXPECT_EQ(lock.LockDirectory(Bare(dir).c_str()), 0);
  EXPECT_EQ(lock.IsLocked(), 1);

  release.set();
  // The child unlocks on its way out, so only after its exit is the folder certain to be free.
  ASSERT_TRUE(holder.waitForExit(kChildDeadlineMs));
  EXPECT_EQ(holder.exitCode(), 0u);
  EXPECT_EQ(lock.IsLocked(), 0);
  EXPECT_EQ(lock.LockDirectory(), 1);
}

TEST(PkLockDirectoryAcrossProcesses, KilledHolderLeavesAStaleFileThatDoesNotBlock) {
  TempDir dir;
  NamedEvent ready("lock-ready"), release("lock-release");
  ChildProcess holder("hold_lock", {dir.path(), ready.name(), release.name()});
  ASSERT_TRUE(holder.waitForSignal(ready.handle(), kChildReadyMs))
      << "not ready; exit code " << holder.exitCode() << " (259 while it runs)";
  PkLockDirectory lock;
  ASSERT_EQ(lock.LockDirectory(dir.path().c_str()), 0);

  // No destructor runs in a killed process. Windows closes its handles, which ends the lock but
  // leaves the file behind.
  holder.kill();
  // The text is already there although no unlock took place, so it is written when the lock is
  // taken.
  EXPECT_EQ(ReadFileText(dir.file(kLockFile)), kMessage);
  EXPECT_EQ(lock.IsLocked(), 0);
  EXPECT_EQ(lock.LockDirectory(), 1);
}

}  // namespace
