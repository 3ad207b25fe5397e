// A channel store that hands every call on to another one. A view derives from it and overrides
// only what it watches or changes: the synchronisation pass's read-first view, and in tests and
// benchmarks a count of the writes, a library without transactions, a limit of its own.
#pragma once

#include "channelstore/ChannelStore.h"

namespace rlu {

class ForwardingChannelStore : public ChannelStore {
 public:
  explicit ForwardingChannelStore(ChannelStore& target) : target_(target) {}

  void initialize() override { target_.initialize(); }
  void clean() override { target_.clean(); }
  void setUseWindowsProfileFunctions(int use) override {
    target_.setUseWindowsProfileFunctions(use);
  }
  int getString(const char* section, const char* key, const char* defaultValue, char* buffer,
                unsigned size, const char* file) override {
    return target_.getString(section, key, defaultValue, buffer, size, file);
  }
  int writeString(const char* section, const char* key, const char* value,
                  const char* file) override {
    return target_.writeString(section, key, value, file);
  }
  int getInfo(const char* file, int number, char* buffer, unsigned size) override {
    return target_.getInfo(file, number, buffer, size);
  }
  int setInfo(const char* file, int number, const char* value) override {
    return target_.setInfo(file, number, value);
  }
  int getChannelAttribute(const char* file, const char* channel, int number, char* buffer,
                          unsigned size) override {
    return target_.getChannelAttribute(file, channel, number, buffer, size);
  }
  int setChannelAttribute(const char* file, const char* channel, int number,
                          const char* value) override {
    return target_.setChannelAttribute(file, channel, number, value);
  }
  int isDownloadShared(const char* file, const char* channel, char* buffer,
                       unsigned size) override {
    return target_.isDownloadShared(file, channel, buffer, size);
  }
  int beginUpdate(const char* file) override { return target_.beginUpdate(file); }
  int endUpdate(const char* file, int commit) override { return target_.endUpdate(file, commit); }
  unsigned transactionLimitMs() override { return target_.transactionLimitMs(); }
  void timeToText(char* buffer, long long time) override { target_.timeToText(buffer, time); }
  bool boolString(const char* text) override { return target_.boolString(text); }

 private:
  ChannelStore& target_;
};

}  // namespace rlu
