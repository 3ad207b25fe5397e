#include "paths/SharedDownloadFolder.h"

#include <cctype>
#include <cstring>

#include "paths/PathText.h"

namespace rlu {
namespace {

// What a channel adds below the download base: its name, then "\.update\".
constexpr std::size_t kChannelUpdateTail = sizeof("\\.update\\") - 1;

// Checks the parts from `rest` on, separated by single backslashes; a last backslash may end
// them. `required` parts must come before that end (the server and share of a UNC root).
// The caller has made sure that `rest` fits a path buffer.
bool PlainParts(const char* rest, int required) noexcept {
  char part[kPathBufferSize];
  std::size_t partLength = 0;
  for (const char* c = rest;; ++c) {
    if (*c != '\\' && *c != '\0') {
      part[partLength++] = *c;
      continue;
    }
    if (partLength == 0) return *c == '\0' && required <= 0 && c[-1] == '\\';
    part[partLength] = '\0';
    if (!IsPlainPathComponent(part)) return false;
    --required;
    partLength = 0;
    if (*c == '\0') return required <= 0;
  }
}

}  // namespace

bool IsSharedDownloadFolder(const char* folder, std::size_t longestChannel) noexcept {
  if (!folder) return false;
  const std::size_t length = std::strlen(folder);
  const bool endsInBackslash = length > 0 && folder[length - 1] == '\\';
  const std::size_t base = length + (endsInBackslash ? 0 : 1);
  if (base + longestChannel + kChannelUpdateTail > kPathBufferSize - 1) return false;
  const bool drive = std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':';
  if (drive && folder[2] == '\\') return folder[3] == '\0' || PlainParts(folder + 3, 1);
  if (folder[0] == '\\' && folder[1] == '\\') return PlainParts(folder + 2, 2);
  return false;
}

}  // namespace rlu
