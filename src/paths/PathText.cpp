#include "paths/PathText.h"

#include <string.h>

#include <cstring>
#include <cwchar>

namespace rlu {

PathText& PathText::Append(const char* text) noexcept {
  if (!fits_ || !text) return *this;
  const std::size_t length = std::strlen(text);
  if (length > kPathBufferSize - 1 - length_) {
    fits_ = false;
    return *this;
  }
  std::memcpy(text_ + length_, text, length + 1);
  length_ += length;
  return *this;
}

PathText& PathText::EndWithBackslash() noexcept {
  if (length_ == 0 || EndsWithBackslash(text_)) return *this;
  return Append("\\");
}

bool PathText::CommitTo(char (&target)[kPathBufferSize]) const noexcept {
  if (!fits_ || length_ == 0) {
    target[0] = '\0';
    return false;
  }
  std::memcpy(target, text_, length_ + 1);
  return true;
}

const char* TerminatedText(const char* buffer, std::size_t size) noexcept {
  return buffer && std::memchr(buffer, '\0', size) ? buffer : nullptr;
}

namespace {

// Names Windows opens as devices in every folder, with any extension and in any case.
bool IsDeviceName(const wchar_t* name, std::size_t length) noexcept {
  // The part before the first dot, without the spaces Windows drops at its end ("CON .txt").
  std::size_t stem = 0;
  while (stem < length && name[stem] != L'.') ++stem;
  while (stem > 0 && name[stem - 1] == L' ') --stem;
  auto is = [&](const wchar_t* device) {
    return stem == std::wcslen(device) && _wcsnicmp(name, device, stem) == 0;
  };
  if (is(L"CON") || is(L"PRN") || is(L"AUX") || is(L"NUL")) return true;
  if (stem != 4) return false;
  // Windows reserves the superscript digits too: COM¹ is a port like COM1.
  const wchar_t digit = name[3];
  const bool portDigit = (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' ||
                         digit == L'\u00B2' || digit == L'\u00B3';
  return portDigit && (_wcsnicmp(name, L"COM", 3) == 0 || _wcsnicmp(name, L"LPT", 3) == 0);
}

}  // namespace

bool IsPlainPathComponent(const wchar_t* name, std::size_t length) noexcept {
  if (!name || length == 0) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (name[i] < 0x20 || std::wcschr(L"<>:\"/\\|?*", name[i])) return false;
  }
  // Windows drops a trailing dot or space, so "Weather." and "Weather " open "Weather"; this
  // also refuses "." and "..".
  const wchar_t last = name[length - 1];
  if (last == L'.' || last == L' ') return false;
  return !IsDeviceName(name, length);
}

bool IsPlainPathComponent(const char* name) noexcept {
  if (!name || !*name) return false;
  const std::size_t bytes = std::strlen(name);
  // No component of a path buffer is longer; a longer name is no plain component.
  if (bytes >= kPathBufferSize) return false;
  // The name's characters as the file calls will read them; a byte sequence that is no text of
  // the code page (a lead byte without its trail) is no name.
  wchar_t wide[kPathBufferSize];
  const int length = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name,
                                           static_cast<int>(bytes), wide, kPathBufferSize);
  return length > 0 && IsPlainPathComponent(wide, static_cast<std::size_t>(length));
}

bool IsNameInsideFolder(const char* name) noexcept {
  if (!name || !*name) return false;
  char component[kPathBufferSize];
  for (const char* start = name;;) {
    const char* end = FindCharacter(start, "\\/");
    const std::size_t length = static_cast<std::size_t>(end - start);
    if (length >= kPathBufferSize) return false;
    std::memcpy(component, start, length);
    component[length] = '\0';
    if (!IsPlainPathComponent(component)) return false;
    if (*end == '\0') return true;
    start = end + 1;
  }
}

}  // namespace rlu
