/*
 * Walks the argument list once and writes each option it recognises into the caller's struct, so
 * options not given keep the values already there.
 */
#include "HostOptions.h"

#include <cstdlib>

namespace rlw {

bool ParseHostOptions(const std::vector<std::string>& arguments, HostOptions* options) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (name == "/Visible") {
      options->visible = true;
    } else if (name == "/Title" && hasValue) {
      options->title = arguments[++i];
    } else if (name == "/Log" && hasValue) {
      options->log = arguments[++i];
    } else if (name == "/OnClose" && hasValue) {
      const std::string& value = arguments[++i];
      if (value == "exit") {
        options->onClose = OnClose::Exit;
      } else if (value == "ignore") {
        options->onClose = OnClose::Ignore;
      } else if (value == "hang") {
        options->onClose = OnClose::Hang;
      } else {
        return false;
      }
    } else if (name == "/Deadline" && hasValue) {
      const std::string& value = arguments[++i];
      char* end = nullptr;
      const unsigned long ms = std::strtoul(value.c_str(), &end, 10);
      // strtoul leaves end at the first character it did not use, so "100ms" is refused and "100"
      // passes; a number too large comes back as ULONG_MAX, which the upper bound refuses.
      if (value.empty() || *end != '\0' || ms < 1 || ms > 600000) return false;
      options->deadlineMs = static_cast<DWORD>(ms);
    } else {
      // Also reached by a known name in last place, such as a final "/Title", because hasValue is
      // then false.
      return false;
    }
  }
  return true;
}

}  // namespace rlw
