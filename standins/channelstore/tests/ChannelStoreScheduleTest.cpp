// A transaction under every schedule: a thread that ends inside it, a holder that stops calling,
// other threads beginning after it expired, a clean-up in the middle, and spellings of one file
// that must meet one lock. A short limit (RLUCHANNEL_TRANSACTION_LIMIT_MS) makes the lease run
// out within the test; the waits are for the lease to be given up, seen through the file's lock.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ChannelFilePath.h"
#include "ChannelLockFile.h"
#include "ChannelStoreFixture.h"
#include "ChildProcess.h"
#include "TempDir.h"
#include "channelstore/RLUChannelExports.h"
#include "com/Handles.h"

namespace rlu::channel {
namespace {

// Drives the exported transaction calls on a channel file and checks what survives when the
// holding thread ends, its lease runs out, or CHANNEL_Clean comes in between. Rivals for the lock
// are child processes, other threads, or a ChannelLockFile taken directly. Set-up installs the
// short limit and keeps the file's text in before_; tests whose holder must outlast a wait remove
// the limit first. After each end, return codes are checked against what the store or the file's
// text then shows.
constexpr DWORD kChildDeadlineMs = 60000;
// Long enough for a child process to have written, were it not kept out.
constexpr DWORD kKeptOutMs = 300;
// Text, because it goes into the environment. It equals kKeptOutMs, so a test that expects a rival
// to be kept out for that long has to remove the limit, or the lease could run out during the
// wait.
constexpr char kShortLimitMs[] = "300";

class ChannelStoreSchedules : public ChannelStoreFixture {
 protected:
  void SetUp() override {
    ::SetEnvironmentVariableA("RLUCHANNEL_TRANSACTION_LIMIT_MS", kShortLimitMs);
    // Written before the snapshot, so before_ holds a real section and key. A fatal failure here
    // makes GoogleTest skip the test body.
    ASSERT_EQ(write("First", "Old", "before"), kChannelOk);
    before_ = test::ReadFileText(file_);
  }
  // The variable belongs to the whole process; left set, it would shorten transactions in tests
  // that run later.
  void TearDown() override {
    ::SetEnvironmentVariableA("RLUCHANNEL_TRANSACTION_LIMIT_MS", nullptr);
  }

  // Waits until no one holds the file's writer lock, as another process's writer would.
  bool lockIsFreeWithin(DWORD timeoutMs) {
    ChannelFilePath path;
    // A path that does not resolve gives the same false as a lock that stays held.
    if (ChannelFilePath::Resolve(file_.c_str(), &path) != kChannelOk) return false;
    ChannelLockFile lock(path.lockFile());
    // The lock takes an absolute tick count as its deadline, not a duration. It is let go at once
    // on success, since keeping it would shut out the store's own writers; true therefore means
    // the lock was free at one moment.
    if (!lock.lock(::GetTickCount64() + timeoutMs)) return false;
    lock.unlock();
    return true;
  }

  std::string before_;
};

TEST_F(ChannelStoreSchedules, AThreadEndingInsideItsTransactionAbandonsIt) {
  ::SetEnvironmentVariableA("RLUCHANNEL_TRANSACTION_LIMIT_MS", nullptr);
  // The thread ends without CHANNEL_EndUpdate, which is the case under test. A failed ASSERT in
  // the lambda leaves just the lambda, and the test body goes on after the join.
  std::thread([&] {
    ASSERT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
    ASSERT_EQ(write("First", "Dead", "lost"), kChannelOk);
  }).join();
  // The next transaction holds a real lock: another process's write waits for its end.
  ASSERT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
  EXPECT_EQ(read("First", "Dead"), "<default>") << "the dead thread's copy was taken over";
  ASSERT_EQ(write("First", "Mine", "committed"), kChannelOk);
  test::ChildProcess other("channel_write_once", {file_, "Other", "K", "after"});
  EXPECT_FALSE(other.waitForExit(kKeptOutMs)) << "another process wrote inside the transaction";
  // The commit has to come before the long wait below, because the child cannot finish while this
  // transaction holds the lock.
  ASSERT_EQ(CHANNEL_EndUpdate(file_.c_str(), 1), kChannelOk);
  ASSERT_TRUE(other.waitForExit(kChildDeadlineMs));
  EXPECT_EQ(other.exitCode(), 0u);
  // Finding both Mine and Other shows that the child's write built on the committed file and did
  // not replace it with an older copy.
  EXPECT_EQ(read("First", "Mine"), "committed");
  EXPECT_EQ(read("Other", "K"), "after");
  EXPECT_EQ(read("First", "Dead"), "<default>");
}

TEST_F(ChannelStoreSchedules, AnIdleHolderLosesTheLockAtTheLimitAndEverythingAfter) {
  ASSERT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
  // A second level, so that two ends are owed after expiry.
  ASSERT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
  ASSERT_EQ(write("First", "Held", "lost"), kChannelOk);
  // The holder makes no call: the lease runs out all the same, and another process gets in.
  test::ChildProcess other("channel_write_once", {file_, "Other", "K", "in"});
  ASSERT_TRUE(other.waitForExit(kChildDeadlineMs));
  EXPECT_EQ(other.exitCode(), 0u) << "the idle holder kept another process out";

  int result = 0;
  // A read inside the expired transaction answers busy; it does not quietly fall back to what the
  // file holds.
  read("First", "Held", &result);
  EXPECT_EQ(result, kChannelBusy);
  EXPECT_EQ(write("First", "Later", "lost"), kChannelBusy);
  // The refused begin adds no level: with two begins accepted, the two ends below answer busy and
  // the third finds nothing to end.
  EXPECT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelBusy) << "an inner begin after expiry";
  EXPECT_EQ(CHANNEL_EndUpdate(file_.c_str(), 1), kChannelBusy) << "the inner end";
  EXPECT_EQ(CHANNEL_EndUpdate(file_.c_str(), 1), kChannelBusy) << "the outer end";
  EXPECT_EQ(CHANNEL_EndUpdate(file_.c_str(), 1), kChannelInvalidArgument) << "no transaction left";
  // With both levels ended, these reads are outside the transaction and show the file: neither
  // refused value, and the child's write intact.
  EXPECT_EQ(read("First", "Held"), "<default>");
  EXPECT_EQ(read("First", "Later"), "<default>");
  EXPECT_EQ(read("Other", "K"), "in");
}

TEST_F(ChannelStoreSchedules, ExpiredStaysExpiredWhateverOtherThreadsBegin) {
  ASSERT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
  ASSERT_EQ(write("First", "Expired", "lost"), kChannelOk);
  // This thread makes no store call while it waits, so the lock must come free without the
  // holder's help. The wait returns as soon as the lock can be had; the long deadline matters only
  // on failure.
  ASSERT_TRUE(lockIsFreeWithin(kChildDeadlineMs)) << "the lease was never given up";
  // Another thread's transaction, begun and ended meanwhile, changes nothing for this one.
  std::thread([&] {
    // A full nested transaction on the same file, from a thread with no expired one. It must
    // succeed while the first thread still owes its end, so expiry has to be kept per thread and
    // not per file.
    EXPECT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
    EXPECT_EQ(write("Other", "Thread", "committed"), kChannelOk);
    EXPECT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
    EXPECT_EQ(CHANNEL_EndUpdate(file_.c_str(), 1), kChannelOk);
    EXPECT_EQ(CHANNEL_EndUpdate(file_.c_str(), 1), kChannelOk);
  }).join();
  EXPECT_EQ(write("First", "AfterExpiry", "lost"), kChannelBusy);
  EXPECT_EQ(CHANNEL_EndUpdate(file_.c_str(), 1), kChannelBusy);
  const std::string text = test::ReadFileText(file_);
  // Both values this thread tried to write are "lost", so one search covers the write before
  // expiry and the one after it.
  EXPECT_EQ(text.find("lost"), std::string::npos) << text;
  EXPECT_EQ(read("Other", "Thread"), "committed");
}

TEST_F(ChannelStoreSchedules, AnExpiredTransactionCanStillBeAborted) {
  ASSERT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
  ASSERT_EQ(write("First", "Expired", "lost"), kChannelOk);
  ASSERT_TRUE(lockIsFreeWithin(kChildDeadlineMs));
  // Ending with 0 succeeds where a commit of an expired transaction answers busy. It also clears
  // the expired state, which the new begin below relies on.
  EXPECT_EQ(CHANNEL_EndUpdate(file_.c_str(), 0), kChannelOk) << "an abort writes nothing anyway";
  EXPECT_EQ(test::ReadFileText(file_), before_);
  EXPECT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk) << "a new transaction starts afresh";
  EXPECT_EQ(CHANNEL_EndUpdate(file_.c_str(), 1), kChannelOk);
}

TEST_F(ChannelStoreSchedules, ACleanUpInsideATransactionLeavesItToItsEnd) {
  ::SetEnvironmentVariableA("RLUCHANNEL_TRANSACTION_LIMIT_MS", nullptr);
  // Abort goes first because it leaves the file equal to before_, which the second round compares
  // against again. With commit first, the keys it wrote would break that comparison.
  for (const bool commit : {false, true}) {
    CHANNEL_Initialize();
    ASSERT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
    ASSERT_EQ(write("First", "BeforeClean", "inside"), kChannelOk);
    CHANNEL_Clean();
    // Written after the clean-up with no new CHANNEL_Initialize: the open transaction must still
    // take writes.
    ASSERT_EQ(write("First", "AfterClean", "inside"), kChannelOk);
    EXPECT_EQ(test::ReadFileText(file_), before_) << "the clean-up wrote the transaction out";
    EXPECT_EQ(read("First", "BeforeClean"), "inside");
    EXPECT_EQ(CHANNEL_EndUpdate(file_.c_str(), commit ? 1 : 0), kChannelOk) << commit;
    EXPECT_EQ(read("First", "BeforeClean"), commit ? "inside" : "<default>") << commit;
    EXPECT_EQ(read("First", "AfterClean"), commit ? "inside" : "<default>") << commit;
  }
}

TEST_F(ChannelStoreSchedules, TwoCaseSpellingsOfAFileNotYetMadeMeetOneLock) {
  ::SetEnvironmentVariableA("RLUCHANNEL_TRANSACTION_LIMIT_MS", nullptr);
  // A folder of its own, because the fixture's file already exists and this case needs a name with
  // no file behind it until the commit.
  test::TempDir dir;
  const std::string file = dir.file("RLChan.dat");
  ASSERT_EQ(CHANNEL_BeginUpdate(file.c_str()), kChannelOk);
  ASSERT_EQ(CHANNEL_WritePrivateProfileString("First", "Mine", "committed", file.c_str()),
            kChannelOk);
  // The same name with the case of its letters changed, which Windows treats as one file.
  test::ChildProcess other("channel_write_once", {dir.file("rlCHAN.DAT"), "Other", "K", "after"});
  EXPECT_FALSE(other.waitForExit(kKeptOutMs)) << "the other spelling took a lock of its own";
  ASSERT_EQ(CHANNEL_EndUpdate(file.c_str(), 1), kChannelOk);
  ASSERT_TRUE(other.waitForExit(kChildDeadlineMs));
  EXPECT_EQ(other.exitCode(), 0u);
  const std::string text = test::ReadFileText(file);
  EXPECT_NE(text.find("Mine=committed"), std::string::npos) << text;
  EXPECT_NE(text.find("K=after"), std::string::npos) << text;
}

TEST_F(ChannelStoreSchedules, AShortNameResolvedBeforeItsFileExistedMeetsTheFilesLock) {
  ::SetEnvironmentVariableA("RLUCHANNEL_TRANSACTION_LIMIT_MS", nullptr);
  test::TempDir dir;
  const std::string file = dir.file("RLChannelFile.dat");
  // The file is made just so that the file system gives it a short name, then deleted so that the
  // short name leads nowhere. "RLChannelFile" has 13 characters, too long for the 8 of a short
  // name.
  ASSERT_TRUE(test::WriteFileText(file, ""));
  char shortName[MAX_PATH];
  const DWORD length = ::GetShortPathNameA(file.c_str(), shortName, MAX_PATH);
  // Zero means failure, and a result of MAX_PATH or more means the buffer was too small.
  ASSERT_TRUE(length > 0 && length < MAX_PATH);
  ASSERT_NE(file, shortName) << "no short name to test with";
  ASSERT_TRUE(::DeleteFileA(file.c_str()));
  // This process resolves the short spelling while it names no file.
  char buffer[16];
  ASSERT_EQ(CHANNEL_GetPrivateProfileString("S", "K", "", buffer, sizeof(buffer), shortName),
            kChannelFileError);

  // The first transaction brings the file into being; the second holds the lock on it while the
  // short spelling tries to write.
  ASSERT_EQ(CHANNEL_BeginUpdate(file.c_str()), kChannelOk);
  ASSERT_EQ(CHANNEL_WritePrivateProfileString("First", "Mine", "made", file.c_str()), kChannelOk);
  ASSERT_EQ(CHANNEL_EndUpdate(file.c_str(), 1), kChannelOk);
  ASSERT_EQ(CHANNEL_BeginUpdate(file.c_str()), kChannelOk);
  ASSERT_EQ(CHANNEL_WritePrivateProfileString("First", "Mine", "committed", file.c_str()),
            kChannelOk);
  // A std::thread cannot be joined with a time limit, so the writer reports its end through this
  // event.
  UniqueHandle done(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  int shortWrite = -1;
  std::thread writer([&] {
    shortWrite = CHANNEL_WritePrivateProfileString("Other", "K", "short", shortName);
    ::SetEvent(done.get());
  });
  // EXPECT and not ASSERT: returning before the join would destroy a joinable thread and terminate
  // the process. The end must also precede the join, since the writer waits for that lock.
  EXPECT_EQ(::WaitForSingleObject(done.get(), kKeptOutMs), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the short spelling wrote under a lock of its own";
  EXPECT_EQ(CHANNEL_EndUpdate(file.c_str(), 1), kChannelOk);
  writer.join();
  // Read after the join, so there is no race with the writer; -1 would mean it was never set.
  EXPECT_EQ(shortWrite, kChannelOk);
  const std::string text = test::ReadFileText(file);
  EXPECT_NE(text.find("Mine=committed"), std::string::npos) << text;
  EXPECT_NE(text.find("K=short"), std::string::npos) << text;
}

}  // namespace
}  // namespace rlu::channel
