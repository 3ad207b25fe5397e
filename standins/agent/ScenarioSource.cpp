/*
 * Finds the scenario file and loads it in two steps: FindScenarioPath picks a path, and
 * LoadScenario reads and parses it. An empty path is a valid outcome that loads as a default
 * scenario with S_OK. Failures are returned in the result as an HRESULT with a text, and the
 * scenario then stays at its defaults.
 */
#include "ScenarioSource.h"

#include "com/HResult.h"
#include "com/Handles.h"

namespace rld {

const char kScenarioKey[] = "Software\\Brenik\\RLUpdate\\RLDAgent";
const char kScenarioValue[] = "Scenario";
const char kScenarioVariable[] = "RLDAGENT_SCENARIO";

std::string FindScenarioPath(const std::string& commandLinePath) {
  if (!commandLinePath.empty()) return commandLinePath;
  char text[MAX_PATH * 2] = {};
  const DWORD length = ::GetEnvironmentVariableA(kScenarioVariable, text, sizeof(text));
  // When the buffer is too small the call returns the size it needs, so a length at or above the
  // buffer's size means `text` was not filled. Such a variable is passed over, like an unset or
  // empty one, and the registry is tried.
  if (length > 0 && length < sizeof(text)) return text;
  DWORD size = sizeof(text);
  if (::RegGetValueA(HKEY_CURRENT_USER, kScenarioKey, kScenarioValue, RRF_RT_REG_SZ, nullptr, text,
                     &size) == ERROR_SUCCESS) {
    return text;
  }
  return std::string();
}

LoadedScenario LoadScenario(const std::string& path) {
  LoadedScenario loaded;
  if (path.empty()) return loaded;
  rlu::UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !::GetFileSizeEx(file.get(), &size)) {
    // Taken before the message is built, since later calls may change the thread's last error.
    loaded.error = rlu::HResultFromLastError();
    loaded.problem = "cannot read the scenario " + path;
    return loaded;
  }
  // A scenario is a few lines; anything this large is not one.
  if (size.QuadPart > (1 << 20)) {
    loaded.error = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    loaded.problem = "the scenario " + path + " is larger than 1 MB";
    return loaded;
  }
  // The size check above also makes the narrowing to DWORD below lossless. An empty file reads 0
  // bytes and parses to a default scenario.
  std::string text(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!::ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr) ||
      read != text.size()) {
    loaded.error = rlu::HResultFromLastError();
    loaded.problem = "cannot read the scenario " + path;
    return loaded;
  }
  ScenarioError error;
  std::optional<Scenario> parsed = ParseScenario(text, &error);
  if (!parsed) {
    loaded.error = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    loaded.problem = path + "(" + std::to_string(error.line) + "): " + error.message;
    return loaded;
  }
  loaded.scenario = std::move(*parsed);
  return loaded;
}

}  // namespace rld
