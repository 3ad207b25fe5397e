// An environment variable of this process set (or removed) for a scope; the old value comes back.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace rlu::test {

class ScopedEnvironment {
 public:
  // A null value removes the variable for the scope.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    char old[1024];
    const DWORD length = ::GetEnvironmentVariableA(name, old, sizeof(old));
    if (length > 0 && length < sizeof(old)) saved_ = std::string(old, length);
    ::SetEnvironmentVariableA(name, value);
  }
  ScopedEnvironment(const char* name, const std::string& value)
      : ScopedEnvironment(name, value.c_str()) {}
  ScopedEnvironment(const char* name, const std::optional<std::string>& value)
      : ScopedEnvironment(name, value ? value->c_str() : nullptr) {}
  ~ScopedEnvironment() { ::SetEnvironmentVariableA(name_, saved_ ? saved_->c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

}  // namespace rlu::test
