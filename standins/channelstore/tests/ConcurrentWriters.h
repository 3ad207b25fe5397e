// Writers in processes of their own, released together on one channel file: each writes its own
// keys ("W<writer>_<index>") and exits 0 only when the store acknowledged every write.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "com/Handles.h"

namespace rlu::channel {

constexpr DWORD kChildDeadlineMs = 60000;

inline std::string WriterKey(int writer, int index) {
  return "W" + std::to_string(writer) + "_" + std::to_string(index);
}

// Writer w writes through files[w]: one channel file under several spellings, if need be.
inline void RunConcurrentWriters(const std::vector<std::string>& files, int keys) {
  const std::string startName = test::UniqueObjectName("channel-start");
  const UniqueHandle start(::CreateEventA(nullptr, TRUE, FALSE, startName.c_str()));
  ASSERT_TRUE(start);
  std::vector<std::unique_ptr<test::ChildProcess>> writers;
  for (size_t w = 0; w < files.size(); ++w) {
    writers.push_back(std::make_unique<test::ChildProcess>(
        "channel_concurrent_writer",
        std::vector<std::string>{files[w], startName, std::to_string(w), std::to_string(keys)}));
    ASSERT_TRUE(writers.back()->started());
  }
  ::SetEvent(start.get());
  for (auto& writer : writers) {
    ASSERT_TRUE(writer->waitForExit(kChildDeadlineMs));
    EXPECT_EQ(writer->exitCode(), 0u) << "a write was answered as failed";
  }
}

inline void RunConcurrentWriters(const std::string& file, int writerCount, int keys) {
  RunConcurrentWriters(std::vector<std::string>(static_cast<size_t>(writerCount), file), keys);
}

}  // namespace rlu::channel
