/*
 * Wraps the window and process calls used to find and close host instances. A window from the
 * snapshot leads through its process id to a process handle, which can then be waited on and
 * terminated. Nothing is cached between calls, so a window may disappear after the snapshot; the
 * calls then answer with empty text, false or 0.
 */
#include <windows.h>

#include "servicemanager/bindings/HostInstances.h"

namespace rlu {
namespace {

// An instance that does not answer must not hold the caller for ever: after this long it counts
// as giving no answer, and one that then does not end is terminated.
constexpr UINT kAnswerWaitMs = 5000;

class DesktopWindows final : public HostWindows {
 public:
  std::vector<HWND> TopLevelWindows() override {
    std::vector<HWND> windows;
    ::EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
          // No exception may pass through the system's enumeration. FALSE stops it, and the
          // windows gathered so far are returned.
          try {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
          } catch (...) {
            return FALSE;
          }
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
  }
  std::string ClassName(HWND window) override {
    // 1000 characters and the terminator; longer names are cut.
    char name[1001] = {};
    const int length = ::GetClassNameA(window, name, sizeof(name));
    return std::string(name, length > 0 ? length : 0);
  }
  std::string Title(HWND window) override {
    char title[1024] = {};
    const int length = ::GetWindowTextA(window, title, sizeof(title));
    return std::string(title, length > 0 ? length : 0);
  }
  bool Visible(HWND window) noexcept override { return ::IsWindowVisible(window) != FALSE; }
  LRESULT Send(HWND window, UINT message) noexcept override {
    DWORD_PTR answer = 0;
    // A hung window ends the wait early. A timeout and a window that really answers 0 look the
    // same to the caller.
    if (!::SendMessageTimeoutA(window, message, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerWaitMs,
                               &answer)) {
      return 0;
    }
    return static_cast<LRESULT>(answer);
  }
  DWORD ProcessId(HWND window) noexcept override {
    // Stays 0 for a window that is gone, and OpenProcess refuses id 0.
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    return process;
  }
};

class SystemProcesses final : public HostProcesses {
 public:
  UniqueHandle Open(DWORD processId) noexcept override {
    return UniqueHandle(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId));
  }
  bool WaitForEnd(HANDLE process, DWORD milliseconds) noexcept override {
    // A timeout and a failed wait both count as not ended.
    return ::WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0;
  }
  void Terminate(HANDLE process) noexcept override { ::TerminateProcess(process, 0); }
};

}  // namespace

HostWindows& ProductionHostWindows() {
  static DesktopWindows windows;
  return windows;
}

HostProcesses& ProductionHostProcesses() {
  static SystemProcesses processes;
  return processes;
}

}  // namespace rlu
