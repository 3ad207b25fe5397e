// Ends the process when it has run longer than its deadline, whatever it is doing: a client that
// died without releasing, or a call that never returns, must not leave the agent behind.
#pragma once

#include <windows.h>

#include "com/Handles.h"

namespace rld {

class Watchdog {
 public:
  Watchdog() = default;
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  static constexpr UINT kExitCode = 0x7D;

  HRESULT Start(DWORD deadlineMs) noexcept;

 private:
  static DWORD WINAPI Watch(void* self);

  DWORD deadlineMs_ = 0;
  rlu::UniqueHandle stop_;
  rlu::UniqueHandle thread_;
};

}  // namespace rld
