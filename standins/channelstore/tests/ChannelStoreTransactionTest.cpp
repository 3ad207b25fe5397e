// Transactions on one channel file: what the holder sees, what the file holds before and after
// the end, and what other processes see and wait for meanwhile.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ChannelStoreFixture.h"
#include "ChildProcess.h"
#include "TempDir.h"
#include "channelstore/RLUChannelExports.h"
#include "com/Handles.h"

namespace rlu::channel {
namespace {

// Checks through the exported calls that a transaction's writes stay with its holder until the
// outermost end, and then reach the file together or not at all. The RLU_CHILD_MAIN bodies run as
// separate processes, take their arguments by position and answer by exit code; named events tell
// the parent how far two of them have come. Most tests compare the file's text with before_, the
// snapshot taken in set-up, and then ask the store for the same keys.
constexpr DWORD kChildDeadlineMs = 60000;

// The event is set after all 50 writes were accepted, so the parent kills a process whose
// transaction is full and not ended. On an early exit, 2 or 3, the event stays unset and the
// parent's wait times out.
RLU_CHILD_MAIN(channel_transaction_killed) {
  // file, ready event: writes inside a transaction and waits there to be killed.
  UniqueHandle ready(::OpenEventA(EVENT_MODIFY_STATE, FALSE, args.at(1).c_str()));
  const char* file = args.at(0).c_str();
  if (!ready || CHANNEL_BeginUpdate(file) != kChannelOk) return 2;
  for (int i = 0; i < 50; ++i) {
    const std::string key = "K" + std::to_string(i);
    if (CHANNEL_WritePrivateProfileString("Killed", key.c_str(), "lost", file) != kChannelOk) {
      return 3;
    }
  }
  ::SetEvent(ready.get());
  ::Sleep(kChildDeadlineMs);
  return 0;
}

RLU_CHILD_MAIN(channel_read_expect) {
  // file, section, key, expected value: 0 when the store reads exactly that.
  char buffer[256];
  const int read = CHANNEL_GetPrivateProfileString(args.at(1).c_str(), args.at(2).c_str(), "<none>",
                                                   buffer, sizeof(buffer), args.at(0).c_str());
  if (read != kChannelOk && read != kChannelNotFound) return 10 + read;
  return args.at(3) == buffer ? 0 : 1;
}

RLU_CHILD_MAIN(channel_write_then_read) {
  // file, started event, key to write, key to read, its expected value.
  UniqueHandle started(::OpenEventA(EVENT_MODIFY_STATE, FALSE, args.at(1).c_str()));
  if (!started) return 2;
  const char* file = args.at(0).c_str();
  ::SetEvent(started.get());
  // The started event is set before this call because the call is meant to block: the parent waits
  // for the event before it ends its transaction, and setting it afterwards would stall both.
  if (CHANNEL_WritePrivateProfileString("Second", args.at(2).c_str(), "second", file) !=
      kChannelOk) {
    return 3;
  }
  char buffer[256];
  // Reached once the write was accepted, so the read comes after the parent's commit and must show
  // its value.
  if (CHANNEL_GetPrivateProfileString("First", args.at(3).c_str(), "", buffer, sizeof(buffer),
                                      file) != kChannelOk) {
    return 4;
  }
  return args.at(4) == buffer ? 0 : 1;
}

class ChannelStoreTransactions : public ChannelStoreFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(write("First", "Old", "before"), kChannelOk);
    before_ = test::ReadFileText(file_);
  }
  std::string before_;
};

TEST_F(ChannelStoreTransactions, CommitWritesOnceAndAbortLeavesTheFile) {
  // Both rounds need the file to equal before_ at the start; the commit round puts that text back
  // itself.
  for (const bool commit : {true, false}) {
    ASSERT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
    ASSERT_EQ(write("First", "New", "inside"), kChannelOk);
    // A null value removes the key, as the read of Old below confirms.
    ASSERT_EQ(write("First", "Old", nullptr), kChannelOk);
    ASSERT_EQ(CHANNEL_SetInfo(file_.c_str(), 34, "3"), kChannelOk);
    int result = 0;
    EXPECT_EQ(read("First", "New"), "inside") << "the holder reads its own writes";
    EXPECT_EQ(read("First", "Old", &result), "<default>");
    EXPECT_EQ(result, kChannelNotFound);
    EXPECT_EQ(test::ReadFileText(file_), before_) << "nothing reaches the file before the end";

    EXPECT_EQ(CHANNEL_EndUpdate(file_.c_str(), commit ? 1 : 0), kChannelOk);
    EXPECT_EQ(read("First", "New"), commit ? "inside" : "<default>") << commit;
    EXPECT_EQ(read("First", "Old"), commit ? "<default>" : "before") << commit;
    if (commit) {
      // The whole text is compared: Old is gone, New stands in [First], and the CHANNEL_SetInfo
      // value follows as key 34 in a section of its own, all from one commit.
      EXPECT_EQ(test::ReadFileText(file_), "[First]\r\nNew=inside\r\n[RLChannel|Info]\r\n34=3\r\n");
      // This goes round the store, so the next transaction has to notice the changed file; the
      // abort round's last read of Old expects "before".
      ASSERT_TRUE(test::WriteFileText(file_, before_));
    } else {
      EXPECT_EQ(test::ReadFileText(file_), before_);
    }
  }
  EXPECT_EQ(CHANNEL_EndUpdate(file_.c_str(), 1), kChannelInvalidArgument) << "no transaction";
}

TEST_F(ChannelStoreTransactions, AFailureInsideWritesNothing) {
  // An inner level that gives up: the outermost end writes nothing.
  ASSERT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
  ASSERT_EQ(write("First", "New", "outer"), kChannelOk);
  ASSERT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
  ASSERT_EQ(write("First", "Inner", "inner"), kChannelOk);
  // Giving up an inner level succeeds in itself, yet it settles the fate of the whole transaction:
  // the outer end asks for a commit and is told it was aborted.
  ASSERT_EQ(CHANNEL_EndUpdate(file_.c_str(), 0), kChannelOk);
  EXPECT_EQ(CHANNEL_EndUpdate(file_.c_str(), 1), kChannelAborted);
  EXPECT_EQ(test::ReadFileText(file_), before_);

  // The file cannot be replaced at the end: the old file stays, and the answer says so.
  ASSERT_TRUE(::SetFileAttributesA(file_.c_str(), FILE_ATTRIBUTE_READONLY));
  // Begin and write succeed on a read-only file because nothing is put into it until the end,
  // where the failure shows.
  ASSERT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
  ASSERT_EQ(write("First", "New", "lost"), kChannelOk);
  EXPECT_EQ(CHANNEL_EndUpdate(file_.c_str(), 1), kChannelWriteFailed);
  ::SetFileAttributesA(file_.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(test::ReadFileText(file_), before_);
  // The failed commit must also drop the holder's copy, or this read would still find "lost".
  EXPECT_EQ(read("First", "New"), "<default>");
}

TEST_F(ChannelStoreTransactions, AMissingFileIsMadeAtTheEnd) {
  test::TempDir other;
  const std::string made = other.file("RLChan.dat");
  ASSERT_EQ(CHANNEL_BeginUpdate(made.c_str()), kChannelOk);
  ASSERT_EQ(CHANNEL_SetInfo(made.c_str(), 34, "0"), kChannelOk);
  // No attributes means no file: neither the begin nor the write inside has made one.
  EXPECT_EQ(::GetFileAttributesA(made.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(CHANNEL_EndUpdate(made.c_str(), 1), kChannelOk);
  char buffer[16];
  EXPECT_EQ(CHANNEL_GetInfo(made.c_str(), 34, buffer, sizeof(buffer)), kChannelOk);
  EXPECT_STREQ(buffer, "0");
  // Windows' own profile function must read the file as well. The default of -1 tells a missing
  // key from the stored 0.
  EXPECT_EQ(::GetPrivateProfileIntA("RLChannel|Info", "34", -1, made.c_str()), 0);
}

TEST_F(ChannelStoreTransactions, AWriterKilledInsideLeavesTheOldFileWhole) {
  const std::string readyName = test::UniqueObjectName("transaction-ready");
  // Made before the child starts, since the child opens the event by name and exits with 2 if it
  // is not there.
  UniqueHandle ready(::CreateEventA(nullptr, TRUE, FALSE, readyName.c_str()));
  test::ChildProcess writer("channel_transaction_killed", {file_, readyName});
  ASSERT_EQ(::WaitForSingleObject(ready.get(), kChildDeadlineMs), WAIT_OBJECT_0);
  writer.kill();
  // Killing is followed by a wait for the exit, so the process is gone before the file is checked
  // and written again.
  ASSERT_TRUE(writer.waitForExit(kChildDeadlineMs));
  EXPECT_EQ(test::ReadFileText(file_), before_);
  // Its lock is taken over by the next writer.
  EXPECT_EQ(write("First", "After", "kill"), kChannelOk);
  EXPECT_EQ(read("First", "Old"), "before");
  // The write above went through a fresh look at the file; none of the dead process's 50 keys, K0
  // to K49, may come along, and K0 stands for them.
  EXPECT_EQ(read("Killed", "K0"), "<default>");
}

TEST_F(ChannelStoreTransactions, OtherProcessesReadTheOldFileAndWriteAfterTheEnd) {
  ASSERT_EQ(CHANNEL_BeginUpdate(file_.c_str()), kChannelOk);
  ASSERT_EQ(write("First", "Old", "committed"), kChannelOk);
  ASSERT_EQ(write("First", "New", "committed too"), kChannelOk);

  // Expects "before" although the holder has already set Old to "committed", and must finish while
  // the transaction is still open.
  test::ChildProcess reader("channel_read_expect", {file_, "First", "Old", "before"});
  ASSERT_TRUE(reader.waitForExit(kChildDeadlineMs)) << "a reader waited for the transaction";
  EXPECT_EQ(reader.exitCode(), 0u);

  const std::string startedName = test::UniqueObjectName("transaction-second");
  UniqueHandle started(::CreateEventA(nullptr, TRUE, FALSE, startedName.c_str()));
  test::ChildProcess second("channel_write_then_read",
                            {file_, startedName, "Mine", "New", "committed too"});
  // Waiting for the event first makes sure the child is up and about to write, so that the short
  // wait below measures blocking and not start-up time.
  ASSERT_EQ(::WaitForSingleObject(started.get(), kChildDeadlineMs), WAIT_OBJECT_0);
  // The second writer cannot get through while the transaction holds the file.
  EXPECT_FALSE(second.waitForExit(300));
  ASSERT_EQ(CHANNEL_EndUpdate(file_.c_str(), 1), kChannelOk);
  ASSERT_TRUE(second.waitForExit(kChildDeadlineMs));
  // Exit code 0 covers two things: the write was accepted after the commit, and the child then
  // read New as "committed too".
  EXPECT_EQ(second.exitCode(), 0u);
  // The second writer's save must have kept the committed value beside its own.
  EXPECT_EQ(read("First", "Old"), "committed");
  EXPECT_EQ(read("Second", "Mine"), "second");
}

}  // namespace
}  // namespace rlu::channel
