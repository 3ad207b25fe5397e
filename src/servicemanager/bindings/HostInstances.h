// The running instances of the host application as the closing of its hidden instances sees
// them: its top-level windows with their messages, and the processes behind them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "com/Handles.h"

namespace rlu {

class HostWindows {
 public:
  virtual ~HostWindows() = default;
  // A snapshot of the top-level windows (EnumWindows).
  virtual std::vector<HWND> TopLevelWindows() = 0;
  // Class name of up to 1000 characters; title.
  virtual std::string ClassName(HWND window) = 0;
  virtual std::string Title(HWND window) = 0;
  virtual bool Visible(HWND window) noexcept = 0;
  // The message with both parameters 0; the window's answer (0 when it gives none).
  virtual LRESULT Send(HWND window, UINT message) noexcept = 0;
  virtual DWORD ProcessId(HWND window) noexcept = 0;
};

class HostProcesses {
 public:
  virtual ~HostProcesses() = default;
  // The process opened for SYNCHRONIZE and PROCESS_TERMINATE; null when it cannot be.
  virtual UniqueHandle Open(DWORD processId) noexcept = 0;
  // True when the process has ended within the time.
  virtual bool WaitForEnd(HANDLE process, DWORD milliseconds) noexcept = 0;
  virtual void Terminate(HANDLE process) noexcept = 0;
};

// The real windows and processes of this desktop.
HostWindows& ProductionHostWindows();
HostProcesses& ProductionHostProcesses();

}  // namespace rlu
