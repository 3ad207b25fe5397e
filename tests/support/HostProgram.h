// Instances of the host stand-in for tests: started with a title of the test's own, found by
// their window, and ended when the object goes if they still run.
#pragma once

#include <windows.h>

#include <string>

#include "ChildProcess.h"
#include "ProgramRun.h"
#include "com/Handles.h"
#include "com/ModulePath.h"

namespace rlw::test {

inline std::string HostPath(const std::string& name = "rlw.exe") {
  return rlu::ThisModuleFolder() + name;
}
// The host program of another version (see the stand-in's CMakeLists).
inline std::string HostOfVersion(const std::string& version) {
  return rlu::ThisModuleFolder() + "rlw-versions\\" + version + "\\rlw.exe";
}

struct HostSettings {
  std::string title;  // made unique by the test (UniqueTitle)
  bool visible = false;
  const char* onClose = "exit";
  std::string log;
  std::string program = HostPath();
};

// A title no other test uses, ending as given (a hidden instance's ends in "@@").
inline std::string UniqueTitle(const char* purpose, const char* ending = "@@") {
  return rlu::test::UniqueObjectName(purpose) + ending;
}

class HostInstance {
 public:
  // Started and waited for until its window is up (at most 30 s); `window()` is null otherwise.
  explicit HostInstance(const HostSettings& settings) : title_(settings.title) {
    std::string line = "\"" + settings.program + "\" /Title \"" + settings.title + "\" /OnClose " +
                       settings.onClose + (settings.visible ? " /Visible" : "");
    if (!settings.log.empty()) line += " /Log \"" + settings.log + "\"";
    process_ = rlu::test::StartProgram(line);
    if (!process_) return;
    // Under Wine the idle wait may end before the window is made (on a loaded machine it has),
    // so the window is looked for until it is there, the program has ended, or 30 s have passed.
    const ULONGLONG deadline = ::GetTickCount64() + kWindowDeadlineMs;
    ::WaitForInputIdle(process_.get(), kWindowDeadlineMs);
    while (!(window_ = ::FindWindowA("KestrelFrame", title_.c_str())) && running() &&
           ::GetTickCount64() < deadline) {
      ::Sleep(5);
    }
  }
  ~HostInstance() { kill(); }
  HostInstance(const HostInstance&) = delete;
  HostInstance& operator=(const HostInstance&) = delete;

  HWND window() const noexcept { return window_; }
  // Ends it at once (exit code 9), if it still runs.
  void kill() {
    if (process_ && running()) {
      ::TerminateProcess(process_.get(), 9);
      ::WaitForSingleObject(process_.get(), 10000);
    }
  }
  bool running() const { return ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
  bool waitForExit(DWORD timeoutMs) const {
    return ::WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
  }
  DWORD exitCode() const {
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(process_.get(), &code);
    return code;
  }

 private:
  std::string title_;
  rlu::UniqueHandle process_;
  static constexpr DWORD kWindowDeadlineMs = 30000;
  HWND window_ = nullptr;
};

}  // namespace rlw::test
