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

// The old file's rights (an installer's grant to every user) go to the new file as it is made,
// since a rename gives it its folder's and the writer's. ReplaceFileW would carry them, but
// Wine's moves the old file aside before it moves the new one in, and a reader or writer in
// between finds no file at all; a rename replaces in one step everywhere. The owner stays the
// writer's: only a privilege a standard user lacks could give the file another one.
class OldFileSecurity {
 public:
  explicit OldFileSecurity(const std::wstring& target) {
    if (::GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, nullptr, nullptr, &descriptor_) == ERROR_SUCCESS) {
      attributes_.lpSecurityDescriptor = descriptor_;
    }
  }
  ~OldFileSecurity() {
    if (descriptor_) ::LocalFree(descriptor_);
  }
  OldFileSecurity(const OldFileSecurity&) = delete;
  OldFileSecurity& operator=(const OldFileSecurity&) = delete;
  SECURITY_ATTRIBUTES* get() noexcept { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() {
    if (!path_.empty() && !kept_) ::DeleteFileW(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes a file of a name no one else uses beside `target`, open for writing, with the rights
  // of the file it replaces, or where there is none with rights that let every user take it over.
  UniqueFileHandle create(const std::wstring& target) {
    OldFileSecurity old(target);
    SharedFileSecurity shared;
    SECURITY_ATTRIBUTES* security = old.get() ? old.get() : shared.get();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      wchar_t unique[64];
      std::swprintf(unique, std::size(unique), L".%lx-%lx-%x", ::GetCurrentProcessId(),
                    ::GetCurrentThreadId(), g_temporaryCount.fetch_add(1));
      std::wstring path = target + unique + kTemporarySuffix;
      UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, security, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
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

bool PutInPlace(const std::wstring& from, const std::wstring& to) {
  const DWORD attributes = ::GetFileAttributesW(to.c_str());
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
