// A named manual-reset event through which a child process and the test meet.
#pragma once

#include <windows.h>

#include <string>

#include "ChildProcess.h"
#include "com/Handles.h"

namespace rlu::test {

class NamedEvent {
 public:
  explicit NamedEvent(const char* purpose)
      : name_(UniqueObjectName(purpose)),
        event_(::CreateEventA(nullptr, TRUE, FALSE, name_.c_str())) {}

  const std::string& name() const noexcept { return name_; }
  bool valid() const noexcept { return event_.valid(); }
  HANDLE handle() const noexcept { return event_.get(); }
  void set() { ::SetEvent(event_.get()); }
  bool wait(DWORD timeoutMs) {
    return ::WaitForSingleObject(event_.get(), timeoutMs) == WAIT_OBJECT_0;
  }

  // The child's side: signals the event the parent named.
  static bool Set(const std::string& name) {
    UniqueHandle event(::OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    return event && ::SetEvent(event.get());
  }
  // The child's side: waits for the event the parent named.
  static bool Wait(const std::string& name, DWORD timeoutMs) {
    UniqueHandle event(::OpenEventA(SYNCHRONIZE, FALSE, name.c_str()));
    return event && ::WaitForSingleObject(event.get(), timeoutMs) == WAIT_OBJECT_0;
  }

 private:
  std::string name_;
  UniqueHandle event_;
};

// How long a child waits for the test and the test for a child to end. Generous, so a loaded
// machine does not fail a test; a healthy run never waits this long, and a child still running at
// the end of its test is killed.
constexpr DWORD kChildDeadlineMs = 60000;

}  // namespace rlu::test
