// The built RLDAgent.exe beside the test program: running it with arguments, and finding,
// awaiting and (when stuck) killing the agent process that COM started.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <tlhelp32.h>

#include <cwchar>
#include <string>

#include "ProgramRun.h"
#include "com/Handles.h"
#include "com/ModulePath.h"

namespace rld::test {

inline std::string AgentPath() { return rlu::ThisModuleFolder() + "RLDAgent.exe"; }

using rlu::test::RunProgram;
using rlu::test::StartProgram;

inline long RunAgent(const std::string& arguments) {
  return RunProgram("\"" + AgentPath() + "\" " + arguments);
}

inline HWND FindAgentWindow() { return ::FindWindowA("RLUpdate", "RLUpdate"); }

// Runs the program as COM starts a local server and waits until it serves: its thread is idle
// in its message loop only after it has offered its classes. Wine's COM, starting it itself, waits
// a whole second before it looks for them. False when it did not start or serve within 60 s.
inline bool LaunchAgent() {
  const rlu::UniqueHandle process = StartProgram("\"" + AgentPath() + "\" /Embedding");
  return process && ::WaitForInputIdle(process.get(), 60000) == 0 && FindAgentWindow() != nullptr;
}

// Whether `process` runs the agent's program.
inline bool IsAgentProgram(HANDLE process) {
  wchar_t path[MAX_PATH];
  DWORD size = MAX_PATH;
  if (!::QueryFullProcessImageNameW(process, 0, path, &size)) return false;
  const wchar_t* name = std::wcsrchr(path, L'\\');
  return _wcsicmp(name ? name + 1 : path, L"RLDAgent.exe") == 0;
}

// The process of an agent program by its name, 0 for none.
inline DWORD FindAgentProcessId() {
  // A failed snapshot is INVALID_HANDLE_VALUE, as for files.
  const rlu::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    if (_wcsicmp(entry.szExeFile, L"RLDAgent.exe") == 0) return entry.th32ProcessID;
  }
  return 0;
}

// The running agent, found by its window, or by its name once it has closed its window and is
// still on its way out (its status block and classes may be there a moment longer).
class AgentProcess {
 public:
  AgentProcess() : window_(FindAgentWindow()) {
    DWORD id = 0;
    const bool byWindow = window_ && ::GetWindowThreadProcessId(window_, &id);
    if (!byWindow) id = FindAgentProcessId();
    if (id) {
      process_.reset(
          ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, id));
    }
    // Found by name, the process may have ended before it was opened and its id gone to another
    // one: the handle, which holds the process now, must still name the agent's program.
    if (process_ && !byWindow && !IsAgentProgram(process_.get())) process_.reset();
  }
  bool found() const noexcept { return process_.valid(); }
  bool waitForExit(DWORD timeoutMs) const {
    return !process_ || ::WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
  }
  // The same, serving the calling apartment meanwhile: an agent that ends while it still holds
  // our sinks releases them on its way out, and those calls must not wait for us.
  bool waitForExitPumping(DWORD timeoutMs) const {
    HANDLE handles[] = {process_.get()};
    DWORD index = 0;
    return !process_ || ::CoWaitForMultipleHandles(0, timeoutMs, 1, handles, &index) == S_OK;
  }
  DWORD exitCode() const {
    DWORD code = STILL_ACTIVE;
    if (process_) ::GetExitCodeProcess(process_.get(), &code);
    return code;
  }
  // Asks it to end by closing its window, which withdraws its classes first. Prefer this to
  // kill(): under Wine the classes of a server killed from outside stay registered, and every
  // later activation fails, until the wineserver restarts.
  bool close(DWORD timeoutMs) const {
    if (process_ && window_) ::PostMessageA(window_, WM_CLOSE, 0, 0);
    return waitForExitPumping(timeoutMs);
  }
  void kill() {
    if (process_) ::TerminateProcess(process_.get(), 9);
    waitForExit(10000);
  }

 private:
  HWND window_;
  rlu::UniqueHandle process_;
};

}  // namespace rld::test
