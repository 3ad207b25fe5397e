// Several processes on one channel file: writers that run together, a writer killed at a random
// moment, a lock holder that dies, and a cache that must see another process's write.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ChannelFilePath.h"
#include "ChannelLockFile.h"
#include "ChannelStoreFixture.h"
#include "ChildProcess.h"
#include "ConcurrentWriters.h"
#include "IniDocument.h"
#include "TempDir.h"
#include "channelstore/RLUChannelExports.h"
#include "com/Handles.h"

namespace rlu::channel {
namespace {

// The index counts a writer's own writes from 1, so the published count names the keys to look
// for: 3 means Key1 to Key3.
std::string LoopKey(long long index) { return "Key" + std::to_string(index); }
// The round is part of the value, so a write lost in one round is not hidden by the same write
// of an earlier round.
std::string LoopValue(int round, long long index) {
  return "value-" + std::to_string(round) + "-" + std::to_string(index);
}

// A count published by a child, readable by the parent after the child died.
class SharedCount {
 public:
  // Parent and child each build one with the same name. The first call creates the mapping, filled
  // with zero, and the second opens it; the parent's handle keeps the count alive after the child
  // has died. A failed step leaves view_ empty, so valid() has to be asked before get() or set().
  explicit SharedCount(const std::string& name) {
    mapping_.reset(::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(LONG64), name.c_str()));
    if (mapping_) view_.reset(::MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  }
  bool valid() const { return view_.valid(); }
  // Exchanging 0 for 0 never changes the value, which makes this an atomic 64-bit read even in a
  // 32-bit process.
  long long get() const { return ::InterlockedCompareExchange64(count(), 0, 0); }
  void set(long long value) { ::InterlockedExchange64(count(), value); }

 private:
  volatile LONG64* count() const { return static_cast<volatile LONG64*>(view_.get()); }
  UniqueHandle mapping_;
  UniqueMappedView view_;
};

// Waits for the common start event so that the writers overlap. Returns 2 when that signal does
// not come, 3 when a write is refused and 0 when all keys are stored.
RLU_CHILD_MAIN(channel_concurrent_writer) {
  // file, start event, writer number, key count
  UniqueHandle start(::OpenEventA(SYNCHRONIZE, FALSE, args.at(1).c_str()));
  if (!start || ::WaitForSingleObject(start.get(), kChildDeadlineMs) != WAIT_OBJECT_0) return 2;
  const int writer = std::stoi(args.at(2));
  const int count = std::stoi(args.at(3));
  for (int i = 0; i < count; ++i) {
    const std::string key = WriterKey(writer, i);
    if (CHANNEL_WritePrivateProfileString("Shared", key.c_str(), key.c_str(), args.at(0).c_str()) !=
        kChannelOk) {
      return 3;
    }
  }
  return 0;
}

RLU_CHILD_MAIN(channel_looping_writer) {
  // file, shared count, started event, round: writes until killed, publishing each returned
  // write.
  SharedCount done(args.at(1));
  UniqueHandle started(::OpenEventA(EVENT_MODIFY_STATE, FALSE, args.at(2).c_str()));
  if (!done.valid() || !started) return 2;
  const int round = std::stoi(args.at(3));
  for (long long i = 1; i < 1000000; ++i) {
    if (CHANNEL_WritePrivateProfileString("Loop", LoopKey(i).c_str(), LoopValue(round, i).c_str(),
                                          args.at(0).c_str()) != kChannelOk) {
      return 3;
    }
    // Published after the write has returned and never before. A kill between the two leaves the
    // count one too low, never too high, so each write up to the count had returned.
    done.set(i);
    // Signalled after the count is set, so a parent that waited for it finds at least 1.
    if (i == 1) ::SetEvent(started.get());
  }
  return 0;
}

RLU_CHILD_MAIN(channel_profile_writer) {
  // file, shared count, started event, round, writer: writes through Windows' profile functions
  // until killed, publishing each returned write.
  SharedCount done(args.at(1));
  UniqueHandle started(::OpenEventA(EVENT_MODIFY_STATE, FALSE, args.at(2).c_str()));
  if (!done.valid() || !started) return 2;
  const int round = std::stoi(args.at(3));
  // Loop values name the round and the index but not the writer, so each writer gets a section of
  // its own, such as Profile0.
  const std::string section = "Profile" + args.at(4);
  SetUseWindowsProfileFunctions(1);
  for (long long i = 1; i < 1000000; ++i) {
    if (CHANNEL_WritePrivateProfileString(section.c_str(), LoopKey(i).c_str(),
                                          LoopValue(round, i).c_str(),
                                          args.at(0).c_str()) != kChannelOk) {
      return 3;
    }
    done.set(i);
    if (i == 1) ::SetEvent(started.get());
  }
  return 0;
}

RLU_CHILD_MAIN(channel_lock_holder) {
  // file, ready event: takes the file's writer lock, starts a write and dies in the middle of it.
  ChannelFilePath path;
  if (ChannelFilePath::Resolve(args.at(0).c_str(), &path) != kChannelOk) return 2;
  ChannelLockFile lock(path.lockFile());
  UniqueHandle ready(::OpenEventA(EVENT_MODIFY_STATE, FALSE, args.at(1).c_str()));
  if (!ready || !lock.lock(::GetTickCount64() + kChildDeadlineMs)) return 3;
  // No call here ends the write: the process holds on until it is killed, with the lock taken and
  // a write begun.
  lock.beginWrite();
  // Half a document under a temporary name, left for the next writer to find. It exists before
  // ready is signalled, so the parent may rely on both the lock and the file.
  if (!test::WriteFileText(path.full() + ".1-2-3.rlu-tmp", "[S]\r\nK=half")) return 4;
  ::SetEvent(ready.get());
  ::Sleep(kChildDeadlineMs);
  return 0;
}

// The store's result becomes the exit code; the parent compares it with 0, so kChannelOk has to be
// 0.
RLU_CHILD_MAIN(channel_write_once) {
  // file, section, key, value
  return CHANNEL_WritePrivateProfileString(args.at(1).c_str(), args.at(2).c_str(),
                                           args.at(3).c_str(), args.at(0).c_str());
}

// Manual reset and not yet set: once signalled it stays so, even when the child is faster than the
// parent's wait. It must be made before the child starts, because the child only opens it.
UniqueHandle MakeEvent(const std::string& name) {
  return UniqueHandle(::CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
}

using ChannelStoreProcesses = ChannelStoreFixture;

// Four writers with 25 keys each make 100 writes to one section. Each write has to start from the
// file its predecessor left, or a key would vanish.
TEST_F(ChannelStoreProcesses, WritersInFourProcessesLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kKeys = 25;
  ASSERT_EQ(write("Shared", "Before", "kept"), kChannelOk);
  RunConcurrentWriters(file_, kWriters, kKeys);
  // A fatal failure inside a called function ends only that function, so the test has to stop
  // itself.
  if (HasFatalFailure()) return;
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kKeys; ++i) {
      const std::string key = WriterKey(w, i);
      EXPECT_EQ(read("Shared", key.c_str()), key);
    }
  }
  EXPECT_EQ(read("Shared", "Before"), "kept");
}

// The same folder through the drive Wine maps to the root of the host's file system.
std::string ThroughSecondDrive(const std::string& path) {
  using UnixName = char*(CDECL*)(const WCHAR*);
  // Only Wine's kernel32 exports this function. On Windows the pointer is null, the result is
  // empty and the caller leaves this spelling out.
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return {};
  const std::wstring wide(path.begin(), path.end());
  char* name = unixName(wide.c_str());
  if (!name) return {};
  std::string result = std::string("Z:") + name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  for (char& c : result) {
    if (c == '/') c = '\\';
  }
  // Looks for the file itself, so it has to exist before the call. An empty result also covers a
  // host where Z: is not mapped that way.
  return ::GetFileAttributesA(result.c_str()) != INVALID_FILE_ATTRIBUTES ? result : std::string();
}

TEST_F(ChannelStoreProcesses, EightWritersThroughEverySpellingLoseNothing) {
  constexpr int kWriters = 8;
  constexpr int kKeys = 25;
  // The 13 characters before the dot do not fit an 8.3 name, so this file can have a short name
  // that differs from its long one.
  const std::string file = dir_.file("RLChannelFile.dat");
  ASSERT_EQ(CHANNEL_WritePrivateProfileString("Shared", "Before", "kept", file.c_str()),
            kChannelOk);
  char shortName[MAX_PATH];
  const DWORD length = ::GetShortPathNameA(file.c_str(), shortName, MAX_PATH);
  ASSERT_TRUE(length > 0 && length < MAX_PATH);
  ASSERT_NE(file, shortName) << "no short name to test with";
  std::vector<std::string> others = {file, "\\\\?\\" + file};
  if (const std::string drive = ThroughSecondDrive(file); !drive.empty()) others.push_back(drive);

  std::vector<std::string> files;
  // Even writers take the short name. With three others, writers 1, 3, 5 and 7 take entries 0, 1,
  // 2 and 0.
  for (int w = 0; w < kWriters; ++w) {
    // Half through the short name, the others through the remaining spellings in turn.
    files.push_back(w % 2 == 0 ? shortName : others[(w / 2) % others.size()]);
  }
  RunConcurrentWriters(files, kKeys);
  if (HasFatalFailure()) return;
  // Parsed straight from disk, so a copy cached in this process cannot cover up a lost write.
  const IniDocument document = IniDocument::Parse(test::ReadFileText(file));
  int lost = 0;
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kKeys; ++i) {
      const std::optional<std::string_view> value = document.find("Shared", WriterKey(w, i));
      if (!value || *value != WriterKey(w, i)) ++lost;
    }
  }
  EXPECT_EQ(lost, 0) << "of " << kWriters * kKeys << " acknowledged writes";
  ASSERT_TRUE(document.find("Shared", "Before"));
}

TEST_F(ChannelStoreProcesses, WritersRacingToCreateTheFileMeetOneLock) {
  // Before the file exists its identity comes from its folder and name, as it does after.
  constexpr int kWriters = 4;
  constexpr int kKeys = 10;
  for (int round = 0; round < 3; ++round) {
    // A new folder each round, so that the writers start with no file and race to create it.
    test::TempDir dir;
    const std::string file = dir.file("RLChannelFile.dat");
    const std::string spellings[] = {file, "\\\\?\\" + file, dir.path() + ".\\RLCHANNELFILE.DAT"};
    std::vector<std::string> files;
    // Writers 0 and 3 share the plain path, 1 takes the prefixed one and 2 the one with a dot
    // folder and capitals.
    for (int w = 0; w < kWriters; ++w) files.push_back(spellings[w % 3]);
    RunConcurrentWriters(files, kKeys);
    if (HasFatalFailure()) return;
    const IniDocument document = IniDocument::Parse(test::ReadFileText(file));
    for (int w = 0; w < kWriters; ++w) {
      for (int i = 0; i < kKeys; ++i) {
        EXPECT_TRUE(document.find("Shared", WriterKey(w, i)))
            << "round " << round << ": " << WriterKey(w, i);
      }
    }
  }
}

TEST_F(ChannelStoreProcesses, WriterKilledAtRandomLeavesEveryReturnedWrite) {
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 5; ++round) {
    // The file stays the same through the rounds while the count and the event get new names, so
    // the count starts at 0 again.
    const std::string countName = test::UniqueObjectName("channel-count");
    SharedCount done(countName);
    ASSERT_TRUE(done.valid());
    const std::string startedName = test::UniqueObjectName("channel-started");
    UniqueHandle started = MakeEvent(startedName);
    test::ChildProcess writer("channel_looping_writer",
                              {file_, countName, startedName, std::to_string(round)});
    ASSERT_TRUE(writer.started());
    ASSERT_EQ(::WaitForSingleObject(started.get(), kChildDeadlineMs), WAIT_OBJECT_0);
    const DWORD killAfterMs = std::uniform_int_distribution<DWORD>(0, 150)(random);
    ASSERT_FALSE(writer.waitForExit(killAfterMs)) << "the writer stopped by itself";
    writer.kill();
    const long long returned = done.get();
    ASSERT_GE(returned, 1);

    const IniDocument document = IniDocument::Parse(test::ReadFileText(file_));
    // A write beyond the count may or may not have reached the file, so only those up to it are
    // checked.
    for (long long i = 1; i <= returned; ++i) {
      const std::optional<std::string_view> value = document.find("Loop", LoopKey(i));
      ASSERT_TRUE(value) << "round " << round << ": write " << i << " of " << returned;
      EXPECT_EQ(*value, LoopValue(round, i)) << "round " << round;
    }
    // The dead writer may have held the lock: the next writer takes it over.
    ASSERT_EQ(write("Loop", "AfterKill", std::to_string(round).c_str()), kChannelOk);
    EXPECT_EQ(read("Loop", LoopKey(returned).c_str()), LoopValue(round, returned));
  }
}

TEST_F(ChannelStoreProcesses, ProfileFunctionWritersKilledAtRandomLeaveEveryReturnedWrite) {
  // Windows' profile functions rewrite a file in place; the store gives them a copy instead.
  constexpr int kWriters = 3;
  constexpr int kRounds = 5;
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<SharedCount>> counts;
    std::vector<UniqueHandle> startedEvents;
    std::vector<std::unique_ptr<test::ChildProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
      const std::string countName = test::UniqueObjectName("profile-count");
      const std::string startedName = test::UniqueObjectName("profile-started");
      counts.push_back(std::make_unique<SharedCount>(countName));
      ASSERT_TRUE(counts.back()->valid());
      startedEvents.push_back(MakeEvent(startedName));
      writers.push_back(std::make_unique<test::ChildProcess>(
          "channel_profile_writer",
          std::vector<std::string>{file_, countName, startedName, std::to_string(round),
                                   std::to_string(w)}));
      ASSERT_TRUE(writers.back()->started());
    }
    // All writers must have one write behind them before the delay starts, so that the kills meet
    // them at work.
    for (const UniqueHandle& started : startedEvents) {
      ASSERT_EQ(::WaitForSingleObject(started.get(), kChildDeadlineMs), WAIT_OBJECT_0);
    }
    ::Sleep(std::uniform_int_distribution<DWORD>(0, 100)(random));
    // Kills all before waiting for any, so they stop close together; the file is read only when
    // none of them can still write.
    for (auto& writer : writers) writer->kill();
    for (auto& writer : writers) ASSERT_TRUE(writer->waitForExit(kChildDeadlineMs));

    const IniDocument document = IniDocument::Parse(test::ReadFileText(file_));
    for (int w = 0; w < kWriters; ++w) {
      const std::string section = "Profile" + std::to_string(w);
      const long long returned = counts[w]->get();
      for (long long i = 1; i <= returned; ++i) {
        const std::optional<std::string_view> value = document.find(section, LoopKey(i));
        ASSERT_TRUE(value) << "round " << round << ", writer " << w << ": write " << i << " of "
                           << returned;
        EXPECT_EQ(*value, LoopValue(round, i));
      }
    }
  }
}

TEST_F(ChannelStoreProcesses, LockOfADeadHolderIsTakenOver) {
  ASSERT_EQ(write("S", "K", "before"), kChannelOk);
  const std::string readyName = test::UniqueObjectName("channel-ready");
  UniqueHandle ready = MakeEvent(readyName);
  // Another spelling of the same path meets the same lock.
  test::ChildProcess holder("channel_lock_holder", {dir_.path() + ".\\RLCHAN.dat", readyName});
  ASSERT_EQ(::WaitForSingleObject(ready.get(), kChildDeadlineMs), WAIT_OBJECT_0);
  ChannelFilePath path;
  ASSERT_EQ(ChannelFilePath::Resolve(file_.c_str(), &path), kChannelOk);
  ChannelLockFile lock(path.lockFile());
  ASSERT_TRUE(lock.valid());
  ASSERT_FALSE(lock.lock(::GetTickCount64())) << "the other spelling took a lock of its own";
  // Its temporary file, named as the holder's process would name it, and one of the fixed name
  // earlier versions used.
  const std::string temporary = dir_.path() + "RLCHAN.dat.1-2-3.rlu-tmp";
  const std::string fixedName = file_ + ".rlu-tmp";
  ASSERT_TRUE(test::WriteFileText(fixedName, "[S]\r\nK=half"));
  holder.kill();
  // This write has to take over the lock, and both leftovers are expected to be gone once it
  // returns, so they are looked for only afterwards.
  EXPECT_EQ(write("S", "K", "after"), kChannelOk);
  EXPECT_EQ(read("S", "K"), "after");
  for (const std::string& left : {temporary, fixedName}) {
    EXPECT_EQ(::GetFileAttributesA(left.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the dead writer's temporary file is left: " << left;
  }
}

TEST_F(ChannelStoreProcesses, CachedCopySeesAnotherProcessWriteInTheSameTick) {
  ASSERT_EQ(write("S", "K", "1"), kChannelOk);
  for (const char* value : {"2", "3", "4"}) {
    // Besides checking the old value, this read leaves a copy of it in the cache, which the other
    // process's write must make stale.
    ASSERT_NE(read("S", "K"), value);
    WIN32_FILE_ATTRIBUTE_DATA before;
    ASSERT_TRUE(::GetFileAttributesExA(file_.c_str(), GetFileExInfoStandard, &before));
    test::ChildProcess other("channel_write_once", {file_, "S", "K", value});
    ASSERT_TRUE(other.waitForExit(kChildDeadlineMs));
    ASSERT_EQ(other.exitCode(), 0u);
    // As if both writes fell into one tick of the file time: same size, same time.
    UniqueFileHandle file(::CreateFileA(file_.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    // Takes the time back to that before the other write. The values have one character each, so
    // size and time both match the cached copy.
    ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &before.ftLastWriteTime));
    file.reset();
    // Read once and not awaited: the change has to show at once, by something other than size and
    // time.
    EXPECT_EQ(read("S", "K"), value);
  }
}

}  // namespace
}  // namespace rlu::channel
