// A channel store that answers only the shared-download question, from fields the test sets,
// and records how it was asked. Every other call fails.
#pragma once

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "channelstore/ChannelStore.h"

namespace rlu::test {

class FakeChannelStore final : public ChannelStore {
 public:
  struct SharedQuery {
    std::string file;
    bool withChannel;
    std::string channel;
    bool withBuffer;
    unsigned size;
  };

  int initialized = 0;
  int cleaned = 0;
  // The answer about the download folder as a whole, and the folder written with it.
  int sharedAnswer = 0;
  std::string sharedFolder;
  // Fill the whole buffer with this byte instead, leaving no NUL.
  char fillWithoutNul = 0;
  // Channels whose own download is shared.
  std::set<std::string> sharedChannels;
  std::vector<SharedQuery> queries;
  // Runs inside every shared-download question, while the caller holds its locks.
  std::function<void()> duringQuery;

  void initialize() override { ++initialized; }
  void clean() override { ++cleaned; }
  void setUseWindowsProfileFunctions(int) override {}
  int getString(const char*, const char*, const char*, char*, unsigned, const char*) override {
    return -1;
  }
  int writeString(const char*, const char*, const char*, const char*) override { return -1; }
  int getInfo(const char*, int, char*, unsigned) override { return -1; }
  int setInfo(const char*, int, const char*) override { return -1; }
  int getChannelAttribute(const char*, const char*, int, char*, unsigned) override { return -1; }
  int setChannelAttribute(const char*, const char*, int, const char*) override { return -1; }
  void timeToText(char* buffer, long long) override { buffer[0] = '\0'; }
  bool boolString(const char*) override { return false; }

  int isDownloadShared(const char* file, const char* channel, char* buffer,
                       unsigned size) override {
    queries.push_back({file ? file : "(null)", channel != nullptr, channel ? channel : "",
                       buffer != nullptr, size});
    if (duringQuery) duringQuery();
    if (channel) return sharedChannels.count(channel) ? 1 : 0;
    if (buffer && size) {
      if (fillWithoutNul) {
        std::memset(buffer, fillWithoutNul, size);
      } else {
        std::strncpy(buffer, sharedFolder.c_str(), size - 1);
        buffer[size - 1] = '\0';
      }
    }
    return sharedAnswer;
  }
};

}  // namespace rlu::test
