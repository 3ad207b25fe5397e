// The version resources of files, read through Windows' version functions.
#include <cstring>
#include <new>
#include <vector>

#include "servicemanager/bindings/FileVersionReader.h"

namespace rlu {
namespace {

// A failed step must never read as success, even when Windows leaves no error behind.
DWORD LastErrorOrFailure() noexcept {
  const DWORD error = ::GetLastError();
  return error != ERROR_SUCCESS ? error : ERROR_RESOURCE_DATA_NOT_FOUND;
}

class ResourceVersionReader final : public FileVersionReader {
 public:
  // Takes the high words only: a file version of 5.2.1830.4 gives major 5 and third 1830. Both
  // stay -1 when the read fails, so a caller can tell that from a real 0.
  void Parts(const char* path, long* major, long* third) noexcept override {
    *major = -1;
    *third = -1;
    VS_FIXEDFILEINFO info;
    if (ReadFileFixedInfo(path, &info) == ERROR_SUCCESS) {
      *major = HIWORD(info.dwFileVersionMS);
      *third = HIWORD(info.dwFileVersionLS);
    }
  }
};

}  // namespace

DWORD ReadFileFixedInfo(const char* path, VS_FIXEDFILEINFO* info) noexcept {
  if (!path || !info) return ERROR_INVALID_PARAMETER;
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(path, &handle);
  // The error must be fetched before any other Windows call can overwrite it.
  if (size == 0) return LastErrorOrFailure();
  try {
    std::vector<BYTE> data(static_cast<std::size_t>(size) + 1);
    if (!::GetFileVersionInfoA(path, 0, size, data.data())) return LastErrorOrFailure();
    void* fixed = nullptr;
    UINT length = 0;
    // "\\" names the root block, the fixed part of the resource. The pointer returned leads into
    // data, so the block is copied out before the vector is freed.
    if (!::VerQueryValueA(data.data(), "\\", &fixed, &length) || !fixed) {
      return LastErrorOrFailure();
    }
    // A shorter block would make the copy below read past its end.
    if (length < sizeof(VS_FIXEDFILEINFO)) return ERROR_RESOURCE_DATA_NOT_FOUND;
    std::memcpy(info, fixed, sizeof(VS_FIXEDFILEINFO));
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    // The function is noexcept: an exception leaving it would end the process.
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

FileVersionReader& ProductionFileVersionReader() {
  static ResourceVersionReader reader;
  return reader;
}

}  // namespace rlu
