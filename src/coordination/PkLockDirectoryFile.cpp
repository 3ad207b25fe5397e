#include "coordination/PkLockDirectoryFile.h"

#include <aclapi.h>
#include <sddl.h>

#include <cstring>
#include <memory>

namespace rlu::lockfile {
namespace {

// Read, write and delete for everyone: a stale file left by one user must not keep the others
// out. Not the rights to change the descriptor or the owner, so nobody can shut the others out of
// it later. Entries the folder passes on still apply. (Wine keeps this as mode 0666.)
constexpr char kShareableDescriptor[] = "D:(A;;FRFWSD;;;WD)";

struct LocalFreeDeleter {
  void operator()(void* memory) const noexcept { ::LocalFree(memory); }
};
using LocalDescriptor = std::unique_ptr<void, LocalFreeDeleter>;

LocalDescriptor ShareableDescriptor() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(kShareableDescriptor, SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
    return nullptr;
  }
  return LocalDescriptor(descriptor);
}

PACL Dacl(PSECURITY_DESCRIPTOR descriptor) {
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present) {
    return nullptr;
  }
  return dacl;
}

// A reparse point (junction, symbolic link) is opened itself, never followed; the check below
// then refuses it.
HANDLE Open(const char* path, DWORD access, DWORD share, DWORD disposition,
            SECURITY_ATTRIBUTES* security = nullptr) {
  return ::CreateFileA(path, access, share, security, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An existing file may have been made by another user who grants us less than read and write.
// Any of these rights, taken without sharing, keeps everyone else out just as well: the lock is
// the exclusive handle, not the right to write. Delete comes before read alone so that
// delete-after-unlock can still remove the file.
constexpr DWORD kTakeOverRights[] = {GENERIC_READ | GENERIC_WRITE | DELETE, GENERIC_READ | DELETE,
                                     DELETE, GENERIC_READ};

DWORD OpenExisting(const char* path, UniqueFileHandle& file) {
  for (DWORD access : kTakeOverRights) {
    file.reset(Open(path, access, 0, OPEN_EXISTING));
    if (file) return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    // Windows checks rights before sharing: only a refused right says nothing about a holder.
    if (error != ERROR_ACCESS_DENIED) return error;
  }
  return ERROR_ACCESS_DENIED;
}

// Long enough for any folder reached through junctions; a longer one cannot be checked.
constexpr DWORD kFinalPathChars = 1024;

bool FinalPath(HANDLE handle, DWORD form, wchar_t (&path)[kFinalPathChars], DWORD& length) {
  length = ::GetFinalPathNameByHandleW(handle, path, kFinalPathChars, form | VOLUME_NAME_DOS);
  return length != 0 && length < kFinalPathChars;
}

// Both in one form: normalized where the file system gives it, else as opened (some network
// redirectors answer only that).
bool FinalPaths(HANDLE folder, wchar_t (&folderPath)[kFinalPathChars], DWORD& folderLength,
                HANDLE file, wchar_t (&filePath)[kFinalPathChars], DWORD& fileLength) {
  for (DWORD form : {FILE_NAME_NORMALIZED, FILE_NAME_OPENED}) {
    if (FinalPath(folder, form, folderPath, folderLength) &&
        FinalPath(file, form, filePath, fileLength)) {
      return true;
    }
  }
  return false;
}

// The open file is one plain file with one name, and that name is `fileName` in `folder`: a link
// made by another user must not turn the lock into an open (or, on unlock, a delete) elsewhere.
DWORD Check(HANDLE file, HANDLE folder, const char* fileName) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return ERROR_CANT_ACCESS_FILE;
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      info.nNumberOfLinks != 1) {
    return ERROR_CANT_ACCESS_FILE;
  }
  wchar_t expected[kFinalPathChars], actual[kFinalPathChars];
  DWORD expectedLength = 0, actualLength = 0;
  if (!FinalPaths(folder, expected, expectedLength, file, actual, actualLength)) {
    return ERROR_CANT_ACCESS_FILE;
  }
  if (expected[expectedLength - 1] != L'\\') expected[expectedLength++] = L'\\';
  const int nameLength = ::MultiByteToWideChar(CP_THREAD_ACP, MB_ERR_INVALID_CHARS, fileName, -1,
                                               expected + expectedLength,
                                               static_cast<int>(kFinalPathChars - expectedLength));
  if (nameLength <= 0) return ERROR_CANT_ACCESS_FILE;
  expectedLength += static_cast<DWORD>(nameLength - 1);
  const bool same = ::CompareStringOrdinal(expected, static_cast<int>(expectedLength), actual,
                                           static_cast<int>(actualLength), TRUE) == CSTR_EQUAL;
  return same ? ERROR_SUCCESS : ERROR_CANT_ACCESS_FILE;
}

// The folder part of `path`, which ends in `fileName`: cut by length, as a backslash byte may also
// be the second byte of a double-byte character.
UniqueFileHandle OpenFolder(const char* path, const char* fileName) {
  const size_t pathLength = std::strlen(path), nameLength = std::strlen(fileName);
  if (nameLength >= pathLength || pathLength - nameLength >= MAX_PATH) {
    ::SetLastError(ERROR_BAD_PATHNAME);
    return UniqueFileHandle();
  }
  char folder[MAX_PATH];
  std::memcpy(folder, path, pathLength - nameLength);
  folder[pathLength - nameLength] = '\0';
  return UniqueFileHandle(::CreateFileA(folder, FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// A name that exists but never opens, however often it is tried: a link to nothing.
constexpr int kOpenAttempts = 3;

}  // namespace

Opened OpenExclusive(const char* path, const char* fileName) {
  Opened result;
  // Opened first: a folder swapped for another before the file is opened then no longer holds it.
  const UniqueFileHandle folder = OpenFolder(path, fileName);
  if (!folder) {
    result.error = ::GetLastError();
    return result;
  }
  const LocalDescriptor descriptor = ShareableDescriptor();
  if (!descriptor) {
    result.error = ::GetLastError();
    return result;
  }
  SECURITY_ATTRIBUTES security{sizeof(security), descriptor.get(), FALSE};

  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    DWORD error = OpenExisting(path, result.file);
    if (error == ERROR_FILE_NOT_FOUND) {
      // Made only when the name is free, so nothing is ever created through a link.
      result.file.reset(
          Open(path, GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC, 0, CREATE_NEW, &security));
      if (!result.file) {
        error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS) continue;  // made by someone else meanwhile
        result.error = error;
        return result;
      }
      result.created = true;
      // Given once more to the open file: Wine passes a new file's rights through the umask,
      // which takes write from the others. Windows merges what the folder passes on as at the
      // creation. A file that keeps narrower rights still locks.
      if (PACL dacl = Dacl(descriptor.get())) {
        ::SetSecurityInfo(result.file.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, dacl, nullptr);
      }
    } else if (error != ERROR_SUCCESS) {
      result.error = error;
      return result;
    }
    const DWORD refused = Check(result.file.get(), folder.get(), fileName);
    if (refused != ERROR_SUCCESS) {
      // What this open made is ours to remove; anything else stays as it was.
      if (result.created) DeleteOnClose(result.file.get());
      result.file.reset();
      result.created = false;
      result.error = refused;
    }
    return result;
  }
  result.error = ERROR_CANT_ACCESS_FILE;
  return result;
}

bool IsHeld(const char* path) {
  // Read and write without sharing, as the lock always looked; when those rights are refused,
  // whatever right the file grants, shared, still meets a holder's exclusive handle.
  const struct {
    DWORD access;
    DWORD share;
  } kProbes[] = {{GENERIC_READ | GENERIC_WRITE, 0}, {GENERIC_READ, kShareAll}, {DELETE, kShareAll}};
  for (const auto& probe : kProbes) {
    const UniqueFileHandle file(Open(path, probe.access, probe.share, OPEN_EXISTING));
    if (file) return false;
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return true;
    if (error != ERROR_ACCESS_DENIED) return false;
  }
  return false;
}

bool DeleteOnClose(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof(disposition)) != FALSE;
}

}  // namespace rlu::lockfile
