/*
 * Loads a channel file whole and reads its size and last write time as a stamp. Both functions
 * build the stamp the same way, so one kept from a read can be compared with a later query.
 */
#include "ChannelFileReader.h"

#include <windows.h>

#include "com/Handles.h"

namespace rlu::channel {
namespace {

// A channel file is some hundreds of kilobytes; anything near this is not one, and reading it
// whole would only exhaust memory.
constexpr std::uint64_t kMaxFileSize = 64ull << 20;

std::uint64_t Combine(DWORD high, DWORD low) {
  // Widened first, since shifting a 32-bit DWORD by 32 is undefined; high 1 and low 5 give
  // 4294967301.
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

ReadStatus ReadWholeFile(const std::wstring& path, std::string* bytes, FileStamp* stamp) {
  // Sharing delete as well lets another process replace the file while we read it.
  UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadStatus::kMissing
                                                                          : ReadStatus::kUnreadable;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file.get(), &info)) return ReadStatus::kUnreadable;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ReadStatus::kUnreadable;
  // Taken before the bytes, so a write landing during the read can show up as a differing stamp
  // later.
  stamp->size = Combine(info.nFileSizeHigh, info.nFileSizeLow);
  stamp->writeTime =
      Combine(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  // The cap also keeps every read length below within a DWORD.
  if (stamp->size > kMaxFileSize) return ReadStatus::kUnreadable;

  bytes->resize(static_cast<size_t>(stamp->size));
  size_t done = 0;
  while (done < bytes->size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(bytes->size() - done);
    if (!::ReadFile(file.get(), bytes->data() + done, want, &got, nullptr)) {
      return ReadStatus::kUnreadable;
    }
    // The file shrank after its size was taken; without this the loop would never end. The resize
    // below drops the unread tail.
    if (got == 0) break;
    done += got;
  }
  bytes->resize(done);
  return ReadStatus::kOk;
}

bool QueryStamp(const std::wstring& path, FileStamp* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // On failure the caller's stamp keeps its old values.
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  stamp->size = Combine(data.nFileSizeHigh, data.nFileSizeLow);
  stamp->writeTime =
      Combine(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
  return true;
}

}  // namespace rlu::channel
