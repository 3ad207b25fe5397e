#include "paths/PathText.h"

#include <string.h>

#include <cstring>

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
  if (length_ == 0 || text_[length_ - 1] == '\\') return *this;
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
bool IsDeviceName(const char* name) noexcept {
  // The part before the first dot, without the spaces Windows drops at its end ("CON .txt").
  std::size_t length = std::strcspn(name, ".");
  while (length > 0 && name[length - 1] == ' ') --length;
  auto is = [&](const char* device) {
    return length == std::strlen(device) && _strnicmp(name, device, length) == 0;
  };
  if (is("CON") || is("PRN") || is("AUX") || is("NUL")) return true;
  if (length != 4 || name[3] < '1' || name[3] > '9') return false;
  return _strnicmp(name, "COM", 3) == 0 || _strnicmp(name, "LPT", 3) == 0;
}

}  // namespace

bool IsPlainPathComponent(const char* name) noexcept {
  if (!name || !*name) return false;
  for (const char* c = name; *c; ++c) {
    // Byte by byte: a double-byte character whose second byte looks like one of these is
    // refused too, which can only refuse a name, never let one through.
    if (static_cast<unsigned char>(*c) < 0x20 || std::strchr("<>:\"/\\|?*", *c)) return false;
  }
  // Windows drops a trailing dot or space, so "Weather." and "Weather " open "Weather"; this
  // also refuses "." and "..".
  const char last = name[std::strlen(name) - 1];
  if (last == '.' || last == ' ') return false;
  return !IsDeviceName(name);
}

}  // namespace rlu
