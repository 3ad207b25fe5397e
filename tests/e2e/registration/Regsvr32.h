// Registers and unregisters RLUServiceMgr.dll with regsvr32, as an installer does.
#pragma once

#include <windows.h>

#include <string>

#include "ProgramRun.h"
#include "com/ModulePath.h"

namespace rlu::test {

inline std::string ServiceManagerDllPath() { return ThisModuleFolder() + "RLUServiceMgr.dll"; }

// regsvr32's exit code, or -1 when it could not be run or did not end within 60 s.
inline long RunRegsvr32(bool unregister) {
  return RunProgram(std::string("regsvr32.exe /s ") + (unregister ? "/u " : "") + "\"" +
                    ServiceManagerDllPath() + "\"");
}

}  // namespace rlu::test
