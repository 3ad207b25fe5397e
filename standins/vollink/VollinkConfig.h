// How the stand-in behaves, from environment variables read at each call (see README.md), so a
// test or the demo sets them before it runs the client.
#pragma once

#include <cstdint>
#include <string>

namespace vollink {

enum class Outcome { kComplete, kFail, kNever };

struct Config {
  int32_t connectStatus = 0;
  int32_t openStatus = 0;
  Outcome outcome = Outcome::kComplete;
  int32_t failResult = 12002;
  uint32_t delayMs = 0;
  std::string logPath;  // empty: no log
};

Config ReadConfig();

}  // namespace vollink
