#include "AtomicFileWriter.h"

#include <windows.h>

#include <algorithm>

#include "com/Handles.h"

namespace rlu::channel {
namespace {

// A reader that opened the file without sharing delete (Windows' own profile functions, an
// editor) blocks the rename for a moment; longer than this and the write fails instead.
constexpr ULONGLONG kReplaceRetryMs = 2000;
constexpr DWORD kReplaceRetryPauseMs = 5;

class TemporaryFile {
 public:
  explicit TemporaryFile(const std::wstring& path) : path_(path) {}
  ~TemporaryFile() {
    if (!kept_) ::DeleteFileW(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void keep() { kept_ = true; }

 private:
  const std::wstring& path_;
  bool kept_ = false;
};

bool WriteAndFlush(const std::wstring& path, std::string_view bytes) {
  UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  // Without the flush a power cut after the rename could leave the new name on empty data.
  return ::FlushFileBuffers(file.get()) != FALSE;
}

bool Rename(const std::wstring& from, const std::wstring& to) {
  const ULONGLONG deadline = ::GetTickCount64() + kReplaceRetryMs;
  for (;;) {
    if (::MoveFileExW(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD error = ::GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
        ::GetTickCount64() >= deadline) {
      return false;
    }
    ::Sleep(kReplaceRetryPauseMs);
  }
}

}  // namespace

bool ReplaceFileAtomically(const std::wstring& target, const std::wstring& temporary,
                           std::string_view bytes) {
  TemporaryFile cleanup(temporary);
  if (!WriteAndFlush(temporary, bytes)) return false;
  if (!Rename(temporary, target)) return false;
  cleanup.keep();
  return true;
}

}  // namespace rlu::channel
