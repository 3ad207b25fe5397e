// One process-wide instance of T, made on the first request and kept until the module unloads.
// T declares Singleton<T> a friend so that only Instance() constructs it.
#pragma once

#include <memory>
#include <new>

namespace rlu {

template <typename T>
class Singleton {
 protected:
  // Declared ahead of the destructor: the hook is the first virtual slot, the destructor after.
  // Runs once, right after the instance is made.
  virtual void Initialize() noexcept {}

 public:
  virtual ~Singleton() = default;
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

  // Null only when the instance could not be allocated.
  static T* Instance() noexcept {
    // A function-level static is built exactly once even when threads race to the first
    // request, so no caller is ever handed an instance that another one then replaces.
    static const std::unique_ptr<T> instance = Create();
    return instance.get();
  }

 protected:
  Singleton() = default;

 private:
  static std::unique_ptr<T> Create() noexcept {
    std::unique_ptr<T> made(new (std::nothrow) T());
    if (made) made->Initialize();
    return made;
  }
};

}  // namespace rlu
