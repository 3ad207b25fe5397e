// The message component's setup for one flavor, as tests write it; removed when the object goes.
#pragma once

#include <windows.h>

#include <string>

#include "ProgramRun.h"
#include "ScratchRegistry.h"
#include "com/ModulePath.h"

namespace rlm::test {

class MessageComponentSetup {
 public:
  explicit MessageComponentSetup(const std::string& flavor)
      : key_(HKEY_CURRENT_USER, "Software\\Brenik\\RLUpdate\\Messages\\" + flavor) {}

  // "code,hidden;code,hidden...": what each entry's GetCode and GetHiddenCode answer.
  void Entries(const std::string& list) { key_.SetString("Entries", list); }
  void Current(DWORD index) { key_.SetDword("Current", index); }
  // The one call that fails ("GetItem", "QueryInterface", ...).
  void Fail(const std::string& step) { key_.SetString("Fail", step); }
  void Log(const std::string& file) { key_.SetString("Log", file); }

 private:
  rlu::test::ScratchKey key_;
};

inline std::string MessageComponentDllPath() { return rlu::ThisModuleFolder() + "RLMessages.dll"; }

// regsvr32's exit code for the built DLL, or -1 when it could not be run in time.
inline long RegisterMessageComponent(bool unregister = false) {
  return rlu::test::RunProgram(std::string("regsvr32.exe /s ") + (unregister ? "/u " : "") + "\"" +
                               MessageComponentDllPath() + "\"");
}

}  // namespace rlm::test
