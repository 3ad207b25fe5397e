/*
 * Builds a Config from the VOLLINK_* environment variables, starting from the defaults of the
 * struct. A variable that is unset, too long, malformed or out of range leaves its default in
 * place, so reading never fails for bad text. Nothing is cached: each ReadConfig call looks at the
 * environment again.
 */
#include "VollinkConfig.h"

#include <windows.h>

#include <cstdlib>

namespace vollink {
namespace {

std::string Variable(const char* name) {
  char value[1024];
  const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof(value));
  // On success the length leaves out the terminator; for a short buffer it is the size needed. So
  // 1023 characters fit, and anything longer reads as unset.
  return length > 0 && length < sizeof(value) ? std::string(value, length) : std::string();
}

// A malformed number is taken as unset rather than as 0: "0" is a meaningful answer.
bool ParseNumber(const std::string& text, long long* number) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0') return false;
  *number = parsed;
  return true;
}

}  // namespace

Config ReadConfig() {
  Config config;
  long long number = 0;
  if (ParseNumber(Variable("VOLLINK_CONNECT_STATUS"), &number)) {
    config.connectStatus = static_cast<int32_t>(number);
  }
  if (ParseNumber(Variable("VOLLINK_OPEN_STATUS"), &number)) {
    config.openStatus = static_cast<int32_t>(number);
  }
  if (ParseNumber(Variable("VOLLINK_DELAY_MS"), &number) && number >= 0 && number <= 60000) {
    config.delayMs = static_cast<uint32_t>(number);
  }
  const std::string request = Variable("VOLLINK_REQUEST");
  if (request == "never") {
    config.outcome = Outcome::kNever;
  } else if (request.rfind("fail", 0) == 0) {
    config.outcome = Outcome::kFail;
    // "fail:12007" takes its digits from index 5 and gives 12007. Plain "fail", "fail:" and
    // "fail:x" still fail, with the default result 12002.
    if (request.size() > 5 && request[4] == ':' && ParseNumber(request.substr(5), &number)) {
      config.failResult = static_cast<int32_t>(number);
    }
  }
  config.logPath = Variable("VOLLINK_LOG");
  return config;
}

}  // namespace vollink
