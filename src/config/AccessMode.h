// Access modes of configuration nodes and the registry rights each one opens a key with.
#pragma once

#include <windows.h>

#include <cstdint>

namespace rlu {

constexpr std::uint32_t AccessRead = 0;
constexpr std::uint32_t AccessAll = 1;
// Read, set values, create child keys.
constexpr std::uint32_t AccessReadWrite = 2;
// Read only, in the 32-bit view of the registry.
constexpr std::uint32_t AccessRead32 = 3;

// Any mode we do not know opens for reading: asking for less never breaks a reader.
constexpr REGSAM RightsOfAccessMode(std::uint32_t accessMode) noexcept {
  switch (accessMode) {
    case AccessAll:
      return KEY_ALL_ACCESS;
    case AccessReadWrite:
      return KEY_READ | KEY_WRITE;
    case AccessRead32:
      return KEY_READ | KEY_WOW64_32KEY;
    default:
      return KEY_READ;
  }
}

}  // namespace rlu
