#include "ChannelLockFile.h"

#include <algorithm>

#include "SharedFileSecurity.h"

namespace rlu::channel {
namespace {

// The locked byte lies far past the shared count, so the lock never covers bytes anyone reads.
constexpr DWORD kLockOffsetHigh = 1;
constexpr DWORD kLockBytes = 1;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Another process's lock cannot be waited for with a deadline, so a waiter asks again, soon at
// first and then less often: a write holds the lock for milliseconds.
constexpr DWORD kLongestPauseMs = 16;

UniqueFileHandle OpenLockFile(const std::wstring& path, DWORD access) {
  SharedFileSecurity security;
  return UniqueFileHandle(::CreateFileW(path.c_str(), access, kShareAll, security.get(),
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

ChannelLockFile::ChannelLockFile(const std::wstring& path) {
  file_ = OpenLockFile(path, GENERIC_READ | GENERIC_WRITE);
  if (!file_ && ::GetLastError() == ERROR_ACCESS_DENIED) {
    // A lock file made read-only is taken over; one whose rights keep this user from writing
    // still serves as the lock, opened for reading, though without the shared count. It is
    // never deleted: a process holding it open would then lock another file than ours.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
      file_ = OpenLockFile(path, GENERIC_READ | GENERIC_WRITE);
    }
    if (!file_) {
      file_ = OpenLockFile(path, GENERIC_READ);
      return;
    }
  }
  if (!file_) return;
  // A new lock file grows to the count's size here, zeroed; later processes map the same bytes.
  mapping_.reset(
      ::CreateFileMappingW(file_.get(), nullptr, PAGE_READWRITE, 0, sizeof(Shared), nullptr));
  if (mapping_) {
    view_.reset(
        ::MapViewOfFile(mapping_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Shared)));
  }
  if (view_) shared_ = static_cast<Shared*>(view_.get());
}

bool ChannelLockFile::lock(ULONGLONG deadline) {
  if (!file_) return false;
  DWORD pause = 0;
  for (;;) {
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (::LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                     kLockBytes, 0, &at)) {
      return true;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return false;
    if (::GetTickCount64() >= deadline) return false;
    ::Sleep(pause);
    pause = std::min<DWORD>(pause ? pause * 2 : 1, kLongestPauseMs);
  }
}

void ChannelLockFile::unlock() noexcept {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  ::UnlockFileEx(file_.get(), 0, kLockBytes, 0, &at);
}

long long ChannelLockFile::changes() const noexcept {
  return shared_ ? ::InterlockedCompareExchange64(&shared_->changes, 0, 0) : 0;
}

long long ChannelLockFile::bump() noexcept {
  return shared_ ? ::InterlockedIncrement64(&shared_->changes) : 0;
}

void ChannelLockFile::beginWrite() noexcept {
  if (shared_) ::InterlockedExchange64(&shared_->writing, 1);
}

void ChannelLockFile::endWrite() noexcept {
  if (shared_) ::InterlockedExchange64(&shared_->writing, 0);
}

bool ChannelLockFile::writeInterrupted() const noexcept {
  return shared_ && ::InterlockedCompareExchange64(&shared_->writing, 0, 0) != 0;
}

}  // namespace rlu::channel
