// Access modes of configuration nodes and the registry rights each one opens a key with. A scoped
// enum, so an access mode cannot be given where a root kind is meant; the modes keep their own
// names in namespace rlu.
#pragma once

#include <windows.h>

#include <cstdint>

namespace rlu {

enum class AccessMode : std::uint32_t {
  AccessRead = 0,
  AccessAll = 1,
  // Read, set values, create child keys.
  AccessReadWrite = 2,
  // Read only, in the 32-bit view of the registry.
  AccessRead32 = 3,
};
using enum AccessMode;

// Any mode we do not know opens for reading: asking for less never breaks a reader.
constexpr REGSAM RightsOfAccessMode(AccessMode accessMode) noexcept {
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
