#include "paths/PathText.h"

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

bool IsPlainPathComponent(const char* name) noexcept {
  if (!name || !*name) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "\\/:") == nullptr;
}

}  // namespace rlu
