// Bounded building of ANSI paths in the 260-byte buffers of the path calculator. A path that
// would not fit is refused as a whole: cutting it short would name a different folder.
#pragma once

#include <cstddef>

namespace rlu {

// Size of every path buffer: 259 characters and the NUL.
constexpr std::size_t kPathBufferSize = 260;

class PathText {
 public:
  PathText() noexcept { text_[0] = '\0'; }
  PathText(const PathText&) = delete;
  PathText& operator=(const PathText&) = delete;

  PathText& Append(const char* text) noexcept;
  // Appends a backslash unless the text already ends in one (or is empty, which names no folder).
  PathText& EndWithBackslash() noexcept;

  // False once anything appended did not fit.
  bool Fits() const noexcept { return fits_; }
  bool Empty() const noexcept { return length_ == 0; }
  const char* Get() const noexcept { return text_; }

  // Copies the text into `target` when it fits and is not empty; otherwise empties `target`.
  // Answers whether anything was copied.
  bool CommitTo(char (&target)[kPathBufferSize]) const noexcept;

 private:
  char text_[kPathBufferSize];
  std::size_t length_ = 0;
  bool fits_ = true;
};

// The text, when it is NUL-terminated within `size` bytes, otherwise null.
const char* TerminatedText(const char* buffer, std::size_t size) noexcept;

// True for a name that is exactly one plain folder or file name of its own: not empty, none of
// <>:"/\|?* nor a control character, no dot or space at the end, and no device name (CON, PRN,
// AUX, NUL, COM1-9, LPT1-9, with any extension, in any case). Anything else would let the name
// point outside its base folder, at a device, or at another name's folder. Every channel name
// that goes into a path passes this one rule.
bool IsPlainPathComponent(const char* name) noexcept;

}  // namespace rlu
