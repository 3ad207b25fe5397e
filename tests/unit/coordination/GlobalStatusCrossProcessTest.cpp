// The status mutex held by another process: for too long, or until that process dies.
#include <gtest/gtest.h>

#include <thread>

#include "ChildProcess.h"
#include "GlobalStatusWriter.h"
#include "NamedEvent.h"
#include "StatusTestNames.h"
#include "coordination/RLUpdateGlobalStatus.h"

namespace rlu {
namespace {

using rld::GlobalStatusWriter;
using test::CallerBlock;
using test::ChildProcess;
using test::kChildDeadlineMs;
using test::kChildReadyMs;
using test::NamedEvent;
using test::SameBytes;
using test::SampleBlock;

// args: mutex, ready event, release event, then optionally a section and "torn": takes the
// mutex, tears the block if asked (as a writer dying halfway would), signals ready, and holds
// the mutex until released.
RLU_CHILD_MAIN(hold_status_mutex) {
  if (args.size() < 3) return 2;
  UniqueHandle mutex(::OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, args[0].c_str()));
  if (!mutex || ::WaitForSingleObject(mutex.get(), kChildDeadlineMs) != WAIT_OBJECT_0) return 3;
  if (args.size() == 5 && args[4] == "torn") {
    UniqueHandle section(::OpenFileMappingA(FILE_MAP_WRITE, FALSE, args[3].c_str()));
    UniqueMappedView view(section ? ::MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, 0)
                                  : nullptr);
    if (!view) return 4;
    std::memset(static_cast<char*>(view.get()) + 4, '#', 40);
  }
  if (!NamedEvent::Set(args[1])) return 5;
  NamedEvent::Wait(args[2], kChildDeadlineMs);
  ::ReleaseMutex(mutex.get());
  return 0;
}

// True when nobody owns the mutex: asked from another thread, since the owning thread's own wait
// would succeed anyway.
bool MutexIsFree(const std::string& name) {
  bool free = false;
  std::thread([&] {
    UniqueHandle mutex(::OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str()));
    if (mutex && ::WaitForSingleObject(mutex.get(), 0) == WAIT_OBJECT_0) {
      free = true;
      ::ReleaseMutex(mutex.get());
    }
  }).join();
  return free;
}

TEST(GlobalStatusAcrossProcesses, MutexHeldPastTheWaitAnswersOne) {
  const test::StatusTestNames names;
  GlobalStatusWriter writer;
  ASSERT_EQ(writer.Create(names.names()), S_OK);
  ASSERT_EQ(writer.Write(SampleBlock()), S_OK);
  NamedEvent ready("status-ready"), release("status-release");
  ChildProcess holder("hold_status_mutex", {names.mutex, ready.name(), release.name()});
  ASSERT_TRUE(holder.waitForSignal(ready.handle(), kChildReadyMs))
      << "not ready; exit code " << holder.exitCode() << " (259 while it runs)";

  GlobalStatusBlock block = CallerBlock();
  const GlobalStatusBlock before = block;
  const ULONGLONG start = ::GetTickCount64();
  EXPECT_EQ(RLUpdateGlobalStatus(names.names()).Read(&block), 1);
  const ULONGLONG waited = ::GetTickCount64() - start;
  EXPECT_GE(waited, 4900u);  // tick granularity
  EXPECT_LT(waited, 15000u);
  EXPECT_TRUE(SameBytes(block, before));

  release.set();
  ASSERT_TRUE(holder.waitForExit(kChildDeadlineMs));
  EXPECT_EQ(holder.exitCode(), 0u);
  EXPECT_EQ(RLUpdateGlobalStatus(names.names()).Read(&block), 0);
  EXPECT_TRUE(SameBytes(block, SampleBlock()));
}

TEST(GlobalStatusAcrossProcesses, HolderKilledLeavesTheMutexFreeAfterOneRead) {
  const struct {
    const char* what;
    bool torn;
    int expected;
  } cases[] = {
      {"died between writes: the block is whole", false, 0},
      {"died halfway through a write", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::StatusTestNames names;
    GlobalStatusWriter writer;
    ASSERT_EQ(writer.Create(names.names()), S_OK);
    ASSERT_EQ(writer.Write(SampleBlock()), S_OK);
    NamedEvent ready("status-ready"), release("status-release");
    std::vector<std::string> args = {names.mutex, ready.name(), release.name()};
    if (c.torn) args.insert(args.end(), {names.section, "torn"});
    ChildProcess holder("hold_status_mutex", args);
    ASSERT_TRUE(holder.waitForSignal(ready.handle(), kChildReadyMs))
        << "not ready; exit code " << holder.exitCode() << " (259 while it runs)";
    holder.kill();

    GlobalStatusBlock block = CallerBlock();
    const GlobalStatusBlock before = block;
    EXPECT_EQ(RLUpdateGlobalStatus(names.names()).Read(&block), c.expected);
    EXPECT_TRUE(SameBytes(block, c.torn ? before : SampleBlock()));
    EXPECT_TRUE(MutexIsFree(names.mutex));

    // A torn block stays unreadable, for the next reader too, until the agent writes a whole one.
    EXPECT_EQ(RLUpdateGlobalStatus(names.names()).Read(&block), c.expected);
    GlobalStatusBlock next = SampleBlock();
    next.updateState = 1;
    ASSERT_EQ(writer.Write(next), S_OK);
    EXPECT_EQ(RLUpdateGlobalStatus(names.names()).Read(&block), 0);
    EXPECT_TRUE(SameBytes(block, next));
  }
}

}  // namespace
}  // namespace rlu
