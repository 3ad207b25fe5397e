#include "CtrlC.h"

#include <atomic>

#include "Outcome.h"

namespace rlsvc {
namespace {

// The handler runs on a thread of its own; it only signals, or on a second press ends the process.
HANDLE g_pressed = nullptr;
std::atomic<int> g_presses{0};
std::atomic<bool> g_armed{false};
const char* g_farewell = "";

BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      if (g_presses.fetch_add(1) >= 1 && g_armed.load()) {
        // Not ExitProcess: the main thread is inside COM calls, and the DLLs' detach code must not
        // run under locks that thread holds.
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), g_farewell,
                    static_cast<DWORD>(lstrlenA(g_farewell)), &written, nullptr);
        ::TerminateProcess(::GetCurrentProcess(), kExitAbandoned);
      }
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
  g_presses = 0;
  installed_ = ::SetConsoleCtrlHandler(OnConsoleControl, TRUE) != FALSE;
}

CtrlCSignal::~CtrlCSignal() {
  if (installed_) ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  g_armed = false;
  g_pressed = nullptr;
}

bool CtrlCSignal::pressed() const noexcept {
  return event_ && ::WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0;
}

void CtrlCSignal::Raise() const noexcept {
  if (event_) ::SetEvent(event_.get());
}

void CtrlCSignal::ArmSecondPress(const char* farewell) noexcept {
  g_farewell = farewell;
  g_armed = true;
  // A press that came before this counts as the first.
  if (pressed() && g_presses.load() == 0) g_presses = 1;
}

}  // namespace rlsvc
