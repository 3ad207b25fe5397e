// Owners for Windows resources. Two handle conventions are kept apart on purpose: most kernel
// objects are invalid when null, while CreateFile answers INVALID_HANDLE_VALUE.
#pragma once

#include <windows.h>

#include <utility>

namespace rlu {

template <typename Traits>
class UniqueResource {
 public:
  using Type = typename Traits::Type;

  UniqueResource() noexcept = default;
  explicit UniqueResource(Type value) noexcept : value_(value) {}
  ~UniqueResource() { reset(); }

  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;

  Type get() const noexcept { return value_; }
  bool valid() const noexcept { return value_ != Traits::Invalid(); }
  explicit operator bool() const noexcept { return valid(); }

  void reset(Type value = Traits::Invalid()) noexcept {
    if (valid()) Traits::Close(value_);
    value_ = value;
  }
  Type release() noexcept { return std::exchange(value_, Traits::Invalid()); }

  // For APIs that hand a new resource out through a pointer: frees the current one first.
  Type* put() noexcept {
    reset();
    return &value_;
  }

 private:
  Type value_ = Traits::Invalid();
};

namespace traits {
struct Handle {
  using Type = HANDLE;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::CloseHandle(h); }
};
struct FileHandle {
  using Type = HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) noexcept { ::CloseHandle(h); }
};
struct FindHandle {
  using Type = HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) noexcept { ::FindClose(h); }
};
struct RegKey {
  using Type = HKEY;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::RegCloseKey(h); }
};
struct MappedView {
  using Type = void*;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type p) noexcept { ::UnmapViewOfFile(p); }
};
struct Module {
  using Type = HMODULE;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { ::FreeLibrary(h); }
};
}  // namespace traits

// Mutexes, events, sections, processes, threads: invalid when null.
using UniqueHandle = UniqueResource<traits::Handle>;
// Files opened with CreateFile: invalid when INVALID_HANDLE_VALUE.
using UniqueFileHandle = UniqueResource<traits::FileHandle>;
using UniqueFindHandle = UniqueResource<traits::FindHandle>;
using UniqueRegKey = UniqueResource<traits::RegKey>;
using UniqueMappedView = UniqueResource<traits::MappedView>;
using UniqueModule = UniqueResource<traits::Module>;

// Holds a mutex for a scope. An abandoned mutex is owned all the same (the wait hands it over),
// so the guard releases it too; the caller decides from `abandoned()` whether the guarded data
// can be trusted.
class MutexGuard {
 public:
  MutexGuard(HANDLE mutex, DWORD timeoutMs) noexcept : mutex_(mutex) {
    result_ = mutex ? ::WaitForSingleObject(mutex, timeoutMs) : WAIT_FAILED;
  }
  ~MutexGuard() {
    if (owned()) ::ReleaseMutex(mutex_);
  }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

  bool owned() const noexcept { return result_ == WAIT_OBJECT_0 || result_ == WAIT_ABANDONED; }
  bool abandoned() const noexcept { return result_ == WAIT_ABANDONED; }
  bool timedOut() const noexcept { return result_ == WAIT_TIMEOUT; }
  DWORD waitResult() const noexcept { return result_; }

 private:
  HANDLE mutex_;
  DWORD result_;
};

}  // namespace rlu
