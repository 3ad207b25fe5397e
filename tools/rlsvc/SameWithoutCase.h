// Command, option and setting names are matched as administrators type them: without case.
#pragma once

#include <cctype>
#include <string_view>

namespace rlsvc {

// ASCII case folding only: every name it compares is ASCII.
inline bool SameWithoutCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace rlsvc
