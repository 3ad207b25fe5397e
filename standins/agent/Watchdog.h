// Ends the process when it has run longer than its deadline, whatever it is doing: a client that
// died without releasing, or a call that never returns, must not leave the agent behind. At the
// deadline it first asks the agent's own thread to end (`expired`), which withdraws the class
// objects on its way: under Wine a server that dies with them registered makes every later
// activation fail. Only a thread that does not answer within kGraceMs is ended from here.
#pragma once

#include <windows.h>

#include <functional>

#include "com/Handles.h"

namespace rld {

class Watchdog {
 public:
  Watchdog() = default;
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  static constexpr UINT kExitCode = 0x7D;
  static constexpr DWORD kGraceMs = 5000;

  // `expired` runs on the watchdog's thread.
  HRESULT Start(DWORD deadlineMs, std::function<void()> expired) noexcept;

 private:
  static DWORD WINAPI Watch(void* self);

  DWORD deadlineMs_ = 0;
  std::function<void()> expired_;
  rlu::UniqueHandle stop_;
  rlu::UniqueHandle thread_;
};

}  // namespace rld
