#include "channelstore/ChannelFileLayout.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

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

int StoredNumber(const char* text) noexcept {
  if (!text) return 0;
  // atoi's reading without its undefined overflow, which under this runtime wraps round
  // ("2147483648" read as -2147483648): the 64-bit reading saturates, and then so does this.
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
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
