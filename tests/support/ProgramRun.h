// Running another program from a test: started as is, awaited with a deadline.
#pragma once

#include <windows.h>

#include <string>

#include "ChildProcess.h"
#include "com/Handles.h"

namespace rlu::test {

// Starts a program; its process handle, or none when it could not be run.
inline UniqueHandle StartProgram(std::string commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    ReportStartFailure(commandLine, ::GetLastError());
    return UniqueHandle();
  }
  UniqueHandle thread(info.hThread);
  return UniqueHandle(info.hProcess);
}

// The same for a command line that the ANSI code page cannot carry (a path in any language).
inline UniqueHandle StartProgram(std::wstring commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    const DWORD error = ::GetLastError();
    std::string utf8(static_cast<size_t>(::WideCharToMultiByte(CP_UTF8, 0, commandLine.c_str(), -1,
                                                               nullptr, 0, nullptr, nullptr)),
                     '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, commandLine.c_str(), -1, utf8.data(),
                          static_cast<int>(utf8.size()), nullptr, nullptr);
    ReportStartFailure(utf8.c_str(), error);
    return UniqueHandle();
  }
  UniqueHandle thread(info.hThread);
  return UniqueHandle(info.hProcess);
}

// The program's exit code, or -1 when it could not be run (reported as a start failure) or did
// not end within 60 s.
template <typename Text>
long RunProgram(const Text& commandLine) {
  const UniqueHandle process = StartProgram(commandLine);
  if (!process) return -1;
  if (::WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.get(), 1);
    return -1;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
  return static_cast<long>(code);
}

}  // namespace rlu::test
