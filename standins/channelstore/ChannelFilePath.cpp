#include "ChannelFilePath.h"

#include <windows.h>

#include <cstring>

#include "IniDocument.h"
#include "channelstore/RLUChannelExports.h"

namespace rlu::channel {
namespace {

bool Widen(const std::string& text, std::wstring* wide) {
  // The ANSI file calls read names in this code page, so the wide calls must too.
  const UINT codePage = ::AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  const int length = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return false;
  wide->resize(static_cast<size_t>(length));
  return ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), wide->data(), length) == length;
}

}  // namespace

int ChannelFilePath::Resolve(const char* file, ChannelFilePath* out) {
  if (!file || !*file) return kChannelInvalidArgument;
  if (std::strlen(file) >= MAX_PATH) return kChannelTooLong;
  char full[MAX_PATH];
  const DWORD length = ::GetFullPathNameA(file, MAX_PATH, full, nullptr);
  if (length == 0) return kChannelInvalidArgument;
  if (length >= MAX_PATH) return kChannelTooLong;

  ChannelFilePath path;
  path.full_.assign(full, length);
  std::wstring wide;
  if (!Widen(path.full_, &wide)) return kChannelInvalidArgument;
  if (wide.rfind(L"\\\\?\\", 0) == 0) {
    path.extended_ = wide;
  } else if (wide.rfind(L"\\\\", 0) == 0) {
    path.extended_ = L"\\\\?\\UNC\\" + wide.substr(2);
  } else {
    path.extended_ = L"\\\\?\\" + wide;
  }
  path.temporary_ = path.extended_ + L".rlu-tmp";
  path.identity_ = FoldCase(path.full_);
  *out = std::move(path);
  return kChannelOk;
}

}  // namespace rlu::channel
