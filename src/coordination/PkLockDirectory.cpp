#include "coordination/PkLockDirectory.h"

#include <cstring>
#include <new>

#include "com/Handles.h"
#include "coordination/PkLockDirectoryFile.h"
#include "paths/PathText.h"

const char* const PkLockDirectory::LockFileName = ".RLLock.lck";
const char* const PkLockDirectory::LockFileMessage = "Ravenledge Lock File - Do Not Delete!\n\n";
const char* const PkLockDirectory::LockFileAttrib = "a+";

namespace {

bool FileExists(const char* path) {
  WIN32_FIND_DATAA found;
  rlu::UniqueFindHandle search(::FindFirstFileA(path, &found));
  return search.valid();
}

}  // namespace

PkLockDirectory::PkLockDirectory()
    : lockFilePath_(nullptr),
      locked_(0),
      fileHandle_(INVALID_HANDLE_VALUE),
      deleteAfterUnlock_(0) {}

PkLockDirectory::~PkLockDirectory() {
  UnlockDirectory();
  FreePath();
}

void PkLockDirectory::FreePath() {
  delete[] lockFilePath_;
  lockFilePath_ = nullptr;
}

int PkLockDirectory::SetLockDirectory(const char* directory) {
  // A new path under a held lock would make the unlock close one file and delete another.
  if (locked_) return 0;
  FreePath();
  // An empty directory would put the lock file at the root of the current drive.
  if (directory == nullptr || *directory == '\0') return 0;
  const size_t length = std::strlen(directory);
  const bool hasSeparator = rlu::EndsWithBackslash(directory);
  const size_t pathLength = length + (hasSeparator ? 0 : 1) + std::strlen(LockFileName);
  // Windows' ANSI file calls take at most MAX_PATH bytes; a cut path would lock another file.
  if (pathLength >= MAX_PATH) return 0;

  lockFilePath_ = new (std::nothrow) char[length + 257];
  if (lockFilePath_ == nullptr) return 0;
  std::memcpy(lockFilePath_, directory, length + 1);
  if (!hasSeparator) std::strcat(lockFilePath_, "\\");
  std::strcat(lockFilePath_, LockFileName);
  return 1;
}

int PkLockDirectory::LockDirectory(const char* directory) {
  if (!SetLockDirectory(directory)) return 0;
  return LockDirectory();
}

int PkLockDirectory::LockDirectory() {
  if (lockFilePath_ == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // IsLocked looks at the path, and the folder may have moved away from under a held lock (POSIX
  // file systems allow that): a second open would then replace the held handle and leak it.
  if (locked_ || IsLocked()) {
    ::SetLastError(ERROR_SHARING_VIOLATION);
    return 0;
  }
  rlu::lockfile::Opened opened = rlu::lockfile::OpenExclusive(lockFilePath_, LockFileName);
  if (!opened.file) {
    ::SetLastError(opened.error);
    return 0;
  }
  if (opened.created) {
    const DWORD size = static_cast<DWORD>(std::strlen(LockFileMessage));
    DWORD written = 0;
    if (!::WriteFile(opened.file.get(), LockFileMessage, size, &written, nullptr) ||
        written != size) {
      return 0;
    }
  }
  fileHandle_ = opened.file.release();
  locked_ = 1;
  return 1;
}

int PkLockDirectory::UnlockDirectory() {
  if (!locked_) return 0;
  // Through the handle: the folder may have been swapped since the lock, and its path may now
  // name another folder's lock file.
  if (deleteAfterUnlock_) rlu::lockfile::DeleteOnClose(fileHandle_);
  ::CloseHandle(fileHandle_);
  fileHandle_ = INVALID_HANDLE_VALUE;
  locked_ = 0;
  return 0;
}

int PkLockDirectory::IsLocked() {
  if (lockFilePath_ == nullptr || !FileExists(lockFilePath_)) return 0;
  // Only a holder's handle locks: a stale file that this user may not open blocks nobody.
  return rlu::lockfile::IsHeld(lockFilePath_) ? 1 : 0;
}

int PkLockDirectory::GetDeleteAfterUnlock() { return deleteAfterUnlock_; }

int PkLockDirectory::SetDeleteAfterUnlock(int deleteAfterUnlock) {
  deleteAfterUnlock_ = deleteAfterUnlock;
  return deleteAfterUnlock_;
}
