// Version and locale under which SERVICEMGR2003Lib is registered and looked up.
#pragma once

#include <windows.h>

namespace rlu {

constexpr WORD kTypeLibMajor = 1;
constexpr WORD kTypeLibMinor = 0;
// The library is written for 1033 and registered under it; a lookup under another locale would
// not find it.
constexpr LCID kTypeLibLocale = 1033;

}  // namespace rlu
