// The agent's hidden top-level window, class and title "RLUpdate": service managers look for it
// to tell whether the agent still runs. It also drives the agent: the scenario's timer and the
// checks whether the process may end arrive as its messages.
#pragma once

#include <windows.h>

namespace rld {

class AgentWindowEvents {
 public:
  virtual ~AgentWindowEvents() = default;
  virtual void OnStepTimer() = 0;
  virtual void OnExitCheck() = 0;
  // The watchdog's deadline has passed (posted from its thread).
  virtual void OnDeadline() = 0;
  // Someone closed the window: end now, clients or not.
  virtual void OnClose() = 0;
};

class AgentWindow {
 public:
  static constexpr char kName[] = "RLUpdate";

  AgentWindow() = default;
  ~AgentWindow();
  AgentWindow(const AgentWindow&) = delete;
  AgentWindow& operator=(const AgentWindow&) = delete;

  HRESULT Create(HINSTANCE instance, AgentWindowEvents* events) noexcept;
  void ArmStepTimer(DWORD delayMs) noexcept;
  // Posted rather than called: an object asks from inside its destructor, the check must run
  // after it has gone.
  void PostExitCheck() noexcept;
  // Safe from any thread once Create has returned.
  void PostDeadline() noexcept;
  HWND get() const noexcept { return window_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HINSTANCE instance_ = nullptr;
  HWND window_ = nullptr;
  bool registered_ = false;
};

}  // namespace rld
