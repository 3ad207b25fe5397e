// A fresh channel file path for each test, in a folder removed afterwards.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"
#include "channelstore/RLUChannelExports.h"

namespace rlu::channel {

class ChannelStoreFixture : public testing::Test {
 protected:
  std::string read(const char* section, const char* key, int* result = nullptr,
                   const char* defaultValue = "<default>") {
    char buffer[RLUCHANNEL_MAX_VALUE_LENGTH + 1];
    const int answer = CHANNEL_GetPrivateProfileString(section, key, defaultValue, buffer,
                                                       sizeof(buffer), file_.c_str());
    if (result) *result = answer;
    return buffer;
  }
  int write(const char* section, const char* key, const char* value) {
    return CHANNEL_WritePrivateProfileString(section, key, value, file_.c_str());
  }
  // Whether `seen` comes true within a second. A change made beside the store (not a write of
  // its own) reaches its readers once the file's stamp is looked at again, within milliseconds.
  template <typename Seen>
  static bool eventually(const Seen& seen) {
    const ULONGLONG deadline = ::GetTickCount64() + 1000;
    while (!seen() && ::GetTickCount64() < deadline) ::Sleep(1);
    return seen();
  }

  test::TempDir dir_;
  std::string file_ = dir_.file("RLChan.dat");
};

}  // namespace rlu::channel
