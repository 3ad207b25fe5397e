// The path calculator's lock: re-entrant for the owning thread, since its operations call each
// other while holding it, and without a kernel object, so an uncontended take is no system call
// (a calculator answers thousands of calls in a synchronisation pass).
#pragma once

#include <windows.h>

namespace rlu {

class RecursiveLock {
 public:
  RecursiveLock() noexcept { ::InitializeCriticalSection(&section_); }
  ~RecursiveLock() { ::DeleteCriticalSection(&section_); }
  RecursiveLock(const RecursiveLock&) = delete;
  RecursiveLock& operator=(const RecursiveLock&) = delete;

  class Guard {
   public:
    explicit Guard(RecursiveLock& lock) noexcept : lock_(lock) {
      ::EnterCriticalSection(&lock_.section_);
    }
    ~Guard() { ::LeaveCriticalSection(&lock_.section_); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    RecursiveLock& lock_;
  };

 private:
  CRITICAL_SECTION section_;
};

}  // namespace rlu
