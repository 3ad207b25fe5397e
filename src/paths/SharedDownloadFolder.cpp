#include "paths/SharedDownloadFolder.h"

#include <cstring>
#include <cwchar>

#include "paths/PathText.h"

namespace rlu {
namespace {

// What a channel adds below the download base: its name, then "\.update\".
constexpr std::size_t kChannelUpdateTail = sizeof("\\.update\\") - 1;

// Checks the parts from `rest` on, separated by single backslashes; a last backslash may end
// them. `required` parts must come (the server and share of a UNC root, and a folder below the
// root: a drive or share root itself is every installation's top folder, no download folder).
bool PlainParts(const wchar_t* rest, int required) noexcept {
  for (;;) {
    const wchar_t* end = rest;
    while (*end && *end != L'\\') ++end;
    if (end == rest) return *rest == L'\0' && required <= 0 && rest[-1] == L'\\';
    if (!IsPlainPathComponent(rest, static_cast<std::size_t>(end - rest))) return false;
    --required;
    if (*end == L'\0') return required <= 0;
    rest = end + 1;
  }
}

}  // namespace

bool IsSharedDownloadFolder(const char* folder, std::size_t longestChannel) noexcept {
  if (!folder) return false;
  const std::size_t length = std::strlen(folder);
  if (length == 0 || length >= kPathBufferSize) return false;
  const std::size_t base = length + (EndsWithBackslash(folder) ? 0 : 1);
  if (base + longestChannel + kChannelUpdateTail > kPathBufferSize - 1) return false;
  // Checked on the characters the file calls will read: under a double-byte code page a byte
  // 0x5C may be the second half of a character, not a backslash.
  wchar_t wide[kPathBufferSize];
  const int wideLength = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, folder,
                                               static_cast<int>(length), wide, kPathBufferSize - 1);
  if (wideLength <= 0) return false;
  wide[wideLength] = L'\0';
  const bool drive =
      ((wide[0] >= L'A' && wide[0] <= L'Z') || (wide[0] >= L'a' && wide[0] <= L'z')) &&
      wide[1] == L':';
  if (drive && wide[2] == L'\\') return PlainParts(wide + 3, 1);
  if (wide[0] == L'\\' && wide[1] == L'\\') return PlainParts(wide + 2, 3);
  return false;
}

}  // namespace rlu
