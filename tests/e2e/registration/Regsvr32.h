// Registers and unregisters RLUServiceMgr.dll with regsvr32, as an installer does.
#pragma once

#include <windows.h>

#include <string>

#include "com/Handles.h"
#include "com/ModulePath.h"

namespace rlu::test {

inline std::string ServiceManagerDllPath() { return ThisModuleFolder() + "RLUServiceMgr.dll"; }

// regsvr32's exit code, or -1 when it could not be run or did not end within 60 s.
inline long RunRegsvr32(bool unregister) {
  std::string commandLine = std::string("regsvr32.exe /s ") + (unregister ? "/u " : "") + "\"" +
                            ServiceManagerDllPath() + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    return -1;
  }
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  if (::WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.get(), 1);
    return -1;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
  return static_cast<long>(code);
}

}  // namespace rlu::test
