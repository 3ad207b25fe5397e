// Bounded building of ANSI paths in the 260-byte buffers of the path calculator, and the one set
// of looks at such a path's characters. A path that would not fit is refused as a whole: cutting
// it short would name a different folder.
//
// ANSI text here is in the process's ANSI code page, the one the file, registry and store calls
// decode it with. Under a double-byte code page (932, 936, 949, 950) many characters have 0x5C
// ("\"), 0x7C ("|") or 0x5D ("]") as their second byte, so the text is only ever looked at
// character by character: nothing outside these helpers searches a path's bytes for a backslash.
#pragma once

#include <windows.h>

#include <cstddef>

namespace rlu {

// The character after the one at `c` (a lead byte and its trail byte are one character); `c`
// itself at the end of the text. A lead byte cut off by the end counts as one character.
inline const char* NextCharacter(const char* c) noexcept {
  if (!*c) return c;
  const bool lead =
      static_cast<unsigned char>(*c) >= 0x80 && ::IsDBCSLeadByte(static_cast<BYTE>(*c));
  return lead && c[1] ? c + 2 : c + 1;
}

// The first character from `text` on that is one of the single-byte characters of `wanted`, or
// the text's end: a path's next backslash, a name's next "|" or "]".
inline const char* FindCharacter(const char* text, const char* wanted) noexcept {
  while (*text) {
    for (const char* w = wanted; *w; ++w) {
      if (*text == *w) return text;
    }
    text = NextCharacter(text);
  }
  return text;
}

// The last backslash character of the text, or null when it has none.
inline const char* LastBackslash(const char* text) noexcept {
  const char* last = nullptr;
  for (; *text; text = NextCharacter(text)) {
    if (*text == '\\') last = text;
  }
  return last;
}

// Whether the text's last character is a backslash.
inline bool EndsWithBackslash(const char* text) noexcept {
  const char* lastCharacter = nullptr;
  for (; *text; text = NextCharacter(text)) lastCharacter = text;
  return lastCharacter && *lastCharacter == '\\';
}

// Size of every path buffer: 259 characters and the NUL.
constexpr std::size_t kPathBufferSize = 260;
static_assert(kPathBufferSize == MAX_PATH, "the contract's path buffers are Windows' own");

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

// True for a name that is exactly one plain folder or file name of its own: not empty, valid text
// of the ANSI code page, none of <>:"/\|?* nor a control character, no dot or space at the end,
// and no device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9 and the superscript COM¹-³ and LPT¹-³,
// with any extension, in any case). Anything else would let the name point outside its base
// folder, at a device, or at another name's folder. Every channel name that goes into a path
// passes this one rule; it is checked on the name's characters, not on its bytes.
bool IsPlainPathComponent(const char* name) noexcept;
// The same rule on wide text.
bool IsPlainPathComponent(const wchar_t* name, std::size_t length) noexcept;

// True for a relative name that stays inside the folder it is read from: one or more plain path
// components (above) separated by single backslashes or slashes. No "..", no root, no drive.
bool IsNameInsideFolder(const char* name) noexcept;

}  // namespace rlu
