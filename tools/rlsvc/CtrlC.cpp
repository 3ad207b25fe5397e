#include "CtrlC.h"

namespace rlsvc {
namespace {

// The handler runs on a thread of its own; it only signals.
HANDLE g_pressed = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      if (g_pressed) ::SetEvent(g_pressed);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

CtrlCSignal::CtrlCSignal() : event_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  if (!event_) return;
  g_pressed = event_.get();
  installed_ = ::SetConsoleCtrlHandler(OnConsoleControl, TRUE) != FALSE;
}

CtrlCSignal::~CtrlCSignal() {
  if (installed_) ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  g_pressed = nullptr;
}

bool CtrlCSignal::pressed() const noexcept {
  return event_ && ::WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0;
}

}  // namespace rlsvc
