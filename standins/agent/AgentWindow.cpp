/*
 * Turns window messages into calls on an AgentWindowEvents object. Create hands that object to the
 * window, which keeps it in its user data; Procedure fetches it for every message, so it must
 * outlive the window. The Post methods only queue a message, and the work happens later, on the
 * thread that created the window.
 */
#include "AgentWindow.h"

#include "com/HResult.h"

namespace rld {
namespace {

constexpr UINT_PTR kStepTimer = 1;
constexpr UINT kExitCheck = WM_APP + 1;
constexpr UINT kDeadline = WM_APP + 2;

}  // namespace

// The window goes first, since a class cannot be unregistered while a window of it exists.
AgentWindow::~AgentWindow() {
  if (window_) ::DestroyWindow(window_);
  if (registered_) ::UnregisterClassA(kName, instance_);
}

HRESULT AgentWindow::Create(HINSTANCE instance, AgentWindowEvents* events) noexcept {
  instance_ = instance;
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &AgentWindow::Procedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kName;
  RLU_RETURN_LAST_ERROR_IF(!::RegisterClassExA(&windowClass));
  registered_ = true;
  // A top-level window, not a message-only one: FindWindowA must find it.
  window_ = ::CreateWindowExA(0, kName, kName, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                              instance, events);
  RLU_RETURN_LAST_ERROR_IF(!window_);
  return S_OK;
}

void AgentWindow::ArmStepTimer(DWORD delayMs) noexcept {
  ::SetTimer(window_, kStepTimer, delayMs, nullptr);
}

void AgentWindow::PostExitCheck() noexcept { ::PostMessageA(window_, kExitCheck, 0, 0); }

void AgentWindow::PostDeadline() noexcept { ::PostMessageA(window_, kDeadline, 0, 0); }

LRESULT CALLBACK AgentWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* events = reinterpret_cast<AgentWindowEvents*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  // SetTimer repeats until killed. Killing it before the call makes each arming fire once and lets
  // OnStepTimer arm the next delay without losing it.
  if (events && message == WM_TIMER && wparam == kStepTimer) {
    ::KillTimer(window, kStepTimer);
    events->OnStepTimer();
    return 0;
  }
  if (events && message == kExitCheck) {
    events->OnExitCheck();
    return 0;
  }
  if (events && message == kDeadline) {
    events->OnDeadline();
    return 0;
  }
  // DefWindowProc would destroy the window on WM_CLOSE; returning here leaves that to the
  // destructor.
  if (events && message == WM_CLOSE) {
    events->OnClose();
    return 0;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace rld
