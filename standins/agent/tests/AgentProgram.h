// The built RLDAgent.exe beside the test program: running it with arguments, and finding,
// awaiting and (when stuck) killing the agent process that COM started.
#pragma once

#include <windows.h>

#include <string>

#include "com/Handles.h"
#include "com/ModulePath.h"

namespace rld::test {

inline std::string AgentPath() { return rlu::ThisModuleFolder() + "RLDAgent.exe"; }

// The program's exit code, or -1 when it could not be run or did not end within 60 s.
inline long RunProgram(std::string commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    return -1;
  }
  rlu::UniqueHandle process(info.hProcess);
  rlu::UniqueHandle thread(info.hThread);
  if (::WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.get(), 1);
    return -1;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
  return static_cast<long>(code);
}

inline long RunAgent(const std::string& arguments) {
  return RunProgram("\"" + AgentPath() + "\" " + arguments);
}

inline HWND FindAgentWindow() { return ::FindWindowA("RLUpdate", "RLUpdate"); }

// The running agent, found by its window.
class AgentProcess {
 public:
  AgentProcess() {
    HWND window = FindAgentWindow();
    DWORD id = 0;
    if (window && ::GetWindowThreadProcessId(window, &id)) {
      process_.reset(
          ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, id));
    }
  }
  bool found() const noexcept { return process_.valid(); }
  bool waitForExit(DWORD timeoutMs) const {
    return !process_ || ::WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
  }
  DWORD exitCode() const {
    DWORD code = STILL_ACTIVE;
    if (process_) ::GetExitCodeProcess(process_.get(), &code);
    return code;
  }
  void kill() {
    if (process_) ::TerminateProcess(process_.get(), 9);
    waitForExit(10000);
  }

 private:
  rlu::UniqueHandle process_;
};

}  // namespace rld::test
