// Conversion between BSTRs and the 8-bit text the system works with, always in the process's
// ANSI code page: the one the file, registry and channel store calls read that text with, so a
// thread whose locale was changed cannot store one text and read back another. A null BSTR and
// a null text map onto each other.
#pragma once

#include <windows.h>

#include <string>

#include "com/Bstr.h"
#include "com/UnrepresentableText.h"

namespace rlu {

// An ANSI copy of a BSTR that remembers whether the BSTR was null.
class AnsiString {
 public:
  AnsiString() = default;
  explicit AnsiString(std::string text) : text_(std::move(text)), null_(false) {}

  // nullptr for a null source, so callers can pass "no value" on unchanged.
  const char* c_str() const noexcept { return null_ ? nullptr : text_.c_str(); }
  const std::string& str() const noexcept { return text_; }
  bool null() const noexcept { return null_; }
  bool empty() const noexcept { return text_.empty(); }
  size_t size() const noexcept { return text_.size(); }

 private:
  std::string text_;
  bool null_ = true;
};

// The exact ANSI form of the text: throws UnrepresentableText when there is none (see there),
// std::bad_alloc when memory runs out. Never maps a character to a look-alike.
AnsiString AnsiFromWide(const wchar_t* text, size_t length);
inline AnsiString AnsiFromBstr(BSTR text) {
  return text ? AnsiFromWide(text, ::SysStringLen(text)) : AnsiString();
}
// Whether AnsiFromWide would succeed, for callers that skip such text rather than fail.
bool IsAnsiRepresentable(const wchar_t* text, size_t length);

Bstr BstrFromAnsi(const char* text);
inline Bstr BstrFromAnsi(const std::string& text) { return BstrFromAnsi(text.c_str()); }
std::wstring WideFromAnsi(const std::string& text);

}  // namespace rlu
