// A fresh channel file path for each test, in a folder removed afterwards.
#pragma once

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

  test::TempDir dir_;
  std::string file_ = dir_.file("RLChan.dat");
};

}  // namespace rlu::channel
