#include "ChannelFilePath.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "channelstore/RLUChannelExports.h"
#include "com/Handles.h"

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

// The identity's text: UTF-8 of the name in one case, whatever the ANSI code page.
std::string FoldedUtf8(std::wstring text) {
  if (!text.empty()) ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                          length, nullptr, nullptr);
  }
  return utf8;
}

// The folder as the file system knows it; its path in one case when it cannot be opened (no
// file can be written there then, so the identity only has to be stable).
std::string FolderIdentity(const std::wstring& folder) {
  UniqueFileHandle handle(::CreateFileW(
      folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (handle && ::GetFileInformationByHandle(handle.get(), &info)) {
    char id[40];
    std::snprintf(id, sizeof(id), "%08lx:%08lx%08lx", info.dwVolumeSerialNumber,
                  info.nFileIndexHigh, info.nFileIndexLow);
    return id;
  }
  return "path:" + FoldedUtf8(folder);
}

// The file's long name (a short name's own file), or false when the file does not exist.
bool LongName(const std::wstring& path, const std::wstring& name, std::wstring* longName) {
  // A wildcard would find some other file; no file is named so.
  if (name.find_first_of(L"*?") != std::wstring::npos) return false;
  WIN32_FIND_DATAW found;
  UniqueFindHandle search(::FindFirstFileW(path.c_str(), &found));
  if (!search || !found.cFileName[0]) return false;
  *longName = found.cFileName;
  return true;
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

  const size_t slash = path.extended_.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash + 1 == path.extended_.size()) {
    // A folder's path: no channel file, and every call on it fails at the file itself.
    path.identity_ = "path:" + FoldedUtf8(path.extended_);
    // No lock file: every write to it fails at the file.
    *out = std::move(path);
    return kChannelOk;
  }
  const std::wstring given = path.extended_.substr(slash + 1);
  std::wstring name;
  path.named_ = LongName(path.extended_, given, &name);
  if (!path.named_) name = given;
  path.identity_ = FolderIdentity(path.extended_.substr(0, slash + 1)) + "\\" + FoldedUtf8(name);
  std::wstring folded = name;
  ::CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
  path.lockFile_ = path.extended_.substr(0, slash + 1) + folded + L".rlu-lock";
  *out = std::move(path);
  return kChannelOk;
}

}  // namespace rlu::channel
