// A BSTR as tests compare it: its whole text (embedded NULs kept), or "(null)" for none.
#pragma once

#include <string>

#include "com/AnsiText.h"
#include "com/Bstr.h"

namespace rlu::test {

inline std::wstring Text(const Bstr& text) {
  return text.null() ? L"(null)" : std::wstring(text.get(), text.length());
}
// An ANSI text as the wide text a method hands out for it.
inline std::wstring Wide(const std::string& text) { return Text(BstrFromAnsi(text)); }

}  // namespace rlu::test
