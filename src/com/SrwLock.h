// Holds a slim reader/writer lock for one scope, shared or exclusive.
#pragma once

#include <windows.h>

namespace rlu {

class SrwLockGuard {
 public:
  enum Mode { kShared, kExclusive };
  SrwLockGuard(SRWLOCK& lock, Mode mode) noexcept : lock_(lock), mode_(mode) {
    mode_ == kExclusive ? ::AcquireSRWLockExclusive(&lock_) : ::AcquireSRWLockShared(&lock_);
  }
  ~SrwLockGuard() {
    mode_ == kExclusive ? ::ReleaseSRWLockExclusive(&lock_) : ::ReleaseSRWLockShared(&lock_);
  }
  SrwLockGuard(const SrwLockGuard&) = delete;
  SrwLockGuard& operator=(const SrwLockGuard&) = delete;

 private:
  SRWLOCK& lock_;
  const Mode mode_;
};

}  // namespace rlu
