#include "channelstore/ChannelFileLayout.h"

#include <windows.h>

#include <cstdio>

namespace rlu::channel_file {
namespace {

// Ordinal, so that no locale makes another text one of the flags.
bool EqualsIgnoringCase(std::wstring_view text, std::wstring_view other) noexcept {
  return ::CompareStringOrdinal(text.data() ? text.data() : L"", static_cast<int>(text.size()),
                                other.data(), static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::string ChannelListKey(long position) {
  char key[32];
  std::snprintf(key, sizeof(key), "Chan%03ld", position);
  return key;
}

const char* HtmlPathCode(std::wstring_view flag) noexcept {
  if (EqualsIgnoringCase(flag, kComponentFolderFlag)) return "0";
  if (EqualsIgnoringCase(flag, kChannelFolderFlag)) return "1";
  return "2";
}

const wchar_t* HtmlPathFlag(long code) noexcept {
  switch (code) {
    case 0:
      return kComponentFolderFlag;
    case 1:
      return kChannelFolderFlag;
    case 2:
      return kFullPathFlag;
    default:
      return kNotSetFlag;
  }
}

}  // namespace rlu::channel_file
