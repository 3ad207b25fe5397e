/*
 * Turns the registry values of one flavor into a MessageSetup, and appends to its log.
 * ReadMessageSetup starts from a default setup and fills in what it can read, so it returns a
 * usable object even when the key is absent. The helpers report bad text as empty, false or
 * Step::None.
 */
#include "MessageSetup.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "com/Handles.h"
#include "paths/PathText.h"

namespace rlm {
namespace {

constexpr char kSetupKey[] = "Software\\Brenik\\RLUpdate\\Messages\\";

// The buffer takes 1023 characters and the terminator; a longer value makes RegGetValueA fail and
// reads as empty.
std::string ReadText(HKEY key, const char* name) {
  char text[1024] = {};
  DWORD size = sizeof(text);
  if (::RegGetValueA(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
    return {};
  return text;
}

bool ParseNumber(const std::string& text, long* value) {
  // Without this check an empty text would pass as 0, because strtol would stop right at the
  // terminator.
  if (text.empty()) return false;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // The whole text must be used up: "7 " stops at the space and is refused.
  if (*end != '\0') return false;
  *value = parsed;
  return true;
}

Step StepNamed(const std::string& name) {
  static const std::pair<const char*, Step> kSteps[] = {
      {"Initialize", Step::Initialize},
      {"GetMessages", Step::GetMessages},
      {"GetCurrentMessage", Step::GetCurrentMessage},
      {"GetItem", Step::GetItem},
      {"QueryInterface", Step::QueryInterface},
      {"GetCode", Step::GetCode},
      {"GetHiddenCode", Step::GetHiddenCode}};
  for (const auto& [text, step] : kSteps) {
    if (name == text) return step;
  }
  // An unknown name, or no name, makes no call fail.
  return Step::None;
}

}  // namespace

void MessageSetup::Log(const std::string& line) const noexcept {
  if (log.empty()) return;
  // Opened for each line, so a test reads everything written so far at any time.
  FILE* file = std::fopen(log.c_str(), "ab");
  if (!file) return;
  std::fputs((line + "\n").c_str(), file);
  std::fclose(file);
}

// Cuts at each semicolon, then at the first comma of the piece. For "7,0;" the piece ends at 3 and
// start becomes 4, the length of the text, so a trailing semicolon adds nothing. An empty piece
// before a semicolon has no comma and fails the whole list.
bool ParseEntries(const std::string& text, std::vector<MessageEntryValues>* entries) {
  entries->clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    const std::size_t comma = item.find(',');
    MessageEntryValues values;
    if (comma == std::string::npos || !ParseNumber(item.substr(0, comma), &values.code) ||
        !ParseNumber(item.substr(comma + 1), &values.hidden)) {
      // Drops the entries already read, so a caller never gets half a list.
      entries->clear();
      return false;
    }
    entries->push_back(values);
    start = end + 1;
  }
  return true;
}

std::shared_ptr<const MessageSetup> ReadMessageSetup(const std::string& flavor) {
  auto setup = std::make_shared<MessageSetup>();
  // A flavor names one key; anything that would reach another key is no flavor of ours.
  if (flavor.empty() || *rlu::FindCharacter(flavor.c_str(), "\\")) return setup;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, (kSetupKey + flavor).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return setup;
  }
  // Closes the key on return; the reads below still use the raw handle.
  const rlu::UniqueRegKey opened(key);
  // The result can be ignored because a failed parse leaves the entries empty.
  ParseEntries(ReadText(key, "Entries"), &setup->entries);
  DWORD current = 0;
  DWORD size = sizeof(current);
  if (::RegGetValueA(key, nullptr, "Current", RRF_RT_REG_DWORD, nullptr, &current, &size) ==
      ERROR_SUCCESS) {
    // A stored 0xFFFFFFFF becomes -1, which is out of range and so means no current entry.
    setup->current = static_cast<long>(current);
  }
  setup->failing = StepNamed(ReadText(key, "Fail"));
  setup->log = ReadText(key, "Log");
  return setup;
}

}  // namespace rlm
