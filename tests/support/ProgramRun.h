// Running another program from a test: started as is, awaited with a deadline.
#pragma once

#include <windows.h>

#include <string>

#include "com/Handles.h"

namespace rlu::test {

// Starts a program; its process handle, or none when it could not be run.
inline UniqueHandle StartProgram(std::string commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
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
    return UniqueHandle();
  }
  UniqueHandle thread(info.hThread);
  return UniqueHandle(info.hProcess);
}

// The program's exit code, or -1 when it could not be run or did not end within 60 s.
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
