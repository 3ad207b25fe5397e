#include "AtomicFileWriter.h"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <atomic>
#include <cwchar>

#include "SharedFileSecurity.h"
#include "com/Handles.h"

namespace rlu::channel {
namespace {

// A reader that opened the file without sharing delete (Windows' own profile functions, an
// editor) blocks the replace for a moment; longer than this and the write fails instead.
constexpr ULONGLONG kReplaceRetryMs = 2000;
constexpr DWORD kReplaceRetryPauseMs = 5;
constexpr wchar_t kTemporarySuffix[] = L".rlu-tmp";
// Names taken by someone else's leftovers are skipped; this many in a row is no coincidence.
constexpr int kNameAttempts = 16;
// What the new file takes over from the old one besides its rights.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::atomic<unsigned> g_temporaryCount{0};

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() {
    if (!path_.empty() && !kept_) ::DeleteFileW(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes a file of a name no one else uses beside `target`, open for writing.
  UniqueFileHandle create(const std::wstring& target) {
    SharedFileSecurity security;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      wchar_t unique[64];
      std::swprintf(unique, std::size(unique), L".%lx-%lx-%x", ::GetCurrentProcessId(),
                    ::GetCurrentThreadId(), g_temporaryCount.fetch_add(1));
      std::wstring path = target + unique + kTemporarySuffix;
      UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, security.get(),
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file) {
        path_ = std::move(path);
        return file;
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS &&
          error != ERROR_ACCESS_DENIED) {
        break;
      }
    }
    return UniqueFileHandle();
  }
  const std::wstring& path() const noexcept { return path_; }
  void keep() { kept_ = true; }

 private:
  std::wstring path_;
  bool kept_ = false;
};

bool WriteAll(HANDLE file, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

bool Flush(const std::wstring& path) {
  UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file && ::FlushFileBuffers(file.get());
}

bool Retriable(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

// The old file's rights (an installer's grant to every user, its owner) go to the new file
// before it takes the old one's place, since a rename gives it the writer's. ReplaceFileW would
// carry them, but Wine's moves the old file aside before it moves the new one in, and a reader
// or writer in between finds no file at all; a rename replaces in one step everywhere. Owner
// and group need a privilege a standard user lacks: without it the new file keeps its own,
// which the store made open to every user.
void CarrySecurity(const std::wstring& from, const std::wstring& to) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  PSID owner = nullptr;
  PSID group = nullptr;
  if (::GetNamedSecurityInfoW(
          from.c_str(), SE_FILE_OBJECT,
          DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
          &owner, &group, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  std::wstring target = to;
  if (dacl) {
    ::SetNamedSecurityInfoW(target.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, dacl, nullptr);
  }
  ::SetNamedSecurityInfoW(target.data(), SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, owner, group,
                          nullptr, nullptr);
  ::LocalFree(descriptor);
}

bool PutInPlace(const std::wstring& from, const std::wstring& to) {
  const DWORD attributes = ::GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) CarrySecurity(to, from);
  const ULONGLONG deadline = ::GetTickCount64() + kReplaceRetryMs;
  while (!::MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    if (!Retriable(::GetLastError()) || ::GetTickCount64() >= deadline) return false;
    ::Sleep(kReplaceRetryPauseMs);
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    const DWORD now = ::GetFileAttributesW(to.c_str());
    const DWORD wanted = (now & ~kKeptAttributes) | (attributes & kKeptAttributes);
    if (now != INVALID_FILE_ATTRIBUTES && now != wanted) ::SetFileAttributesW(to.c_str(), wanted);
  }
  return true;
}

}  // namespace

bool ReplaceFileAtomically(const std::wstring& target, std::string_view bytes,
                           const TemporaryEdit& edit) {
  TemporaryFile temporary;
  {
    UniqueFileHandle file = temporary.create(target);
    if (!file || !WriteAll(file.get(), bytes)) return false;
    // Without the flush a power cut after the replace could leave the new name on empty data.
    if (!edit && !::FlushFileBuffers(file.get())) return false;
  }
  if (edit && (!edit(temporary.path()) || !Flush(temporary.path()))) return false;
  if (!PutInPlace(temporary.path(), target)) return false;
  temporary.keep();
  return true;
}

void RemoveLeftoverTemporaries(const std::wstring& target) {
  const size_t slash = target.find_last_of(L'\\');
  if (slash == std::wstring::npos) return;
  const std::wstring folder = target.substr(0, slash + 1);
  // Matches this store's names and the single fixed name of earlier versions.
  WIN32_FIND_DATAW found;
  UniqueFindHandle search(::FindFirstFileW((target + L"*" + kTemporarySuffix).c_str(), &found));
  if (!search) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring leftover = folder + found.cFileName;
    if (!::DeleteFileW(leftover.c_str()) && (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
      ::SetFileAttributesW(leftover.c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(leftover.c_str());
    }
  } while (::FindNextFileW(search.get(), &found));
}

}  // namespace rlu::channel
