/*
 * Writes and removes the registry entries through which COM starts this program for its two
 * classes. Both directions run one script template per row of kClasses, filling in that row's
 * ProgID, name and CLSID along with the type library's id and the program's path. Registering then
 * adds the type library as a second step, reached only if both scripts succeeded; unregistering
 * tries the library even after a script has failed.
 */
#include "AgentRegistration.h"

#include <oleauto.h>

#include "RLDAgent_h.h"
#include "com/AnsiText.h"
#include "com/ComGuard.h"
#include "com/ComPtr.h"
#include "com/HResult.h"
#include "com/RegistryScript.h"

namespace rld {
namespace {

// NoRemove marks keys shared with other software, which must survive unregistration. The double
// quotes around %MODULE% keep a path with spaces in one piece when COM builds the command line.
const char kScript[] = R"(HKLM
{
  NoRemove Software
  {
    NoRemove Classes
    {
      %PROGID%.1 = s '%NAME%'
      {
        CLSID = s '%CLSID%'
      }
      %PROGID% = s '%NAME%'
      {
        CLSID = s '%CLSID%'
        CurVer = s '%PROGID%.1'
      }
      NoRemove CLSID
      {
        ForceRemove %CLSID% = s '%NAME%'
        {
          ProgID = s '%PROGID%.1'
          VersionIndependentProgID = s '%PROGID%'
          LocalServer32 = s '"%MODULE%"'
          TypeLib = s '%LIBID%'
        }
      }
    }
  }
})";

struct AgentClass {
  const CLSID* clsid;
  const char* progId;
  const char* name;
};

const AgentClass kClasses[] = {
    {&CLSID_RLDAgent, kAgentProgId, "RLDAgent Class"},
    {&CLSID_ChNotify, kNotifyProgId, "ChNotify Class"},
};

// A GUID in braces takes 38 characters plus the terminator, so 40 are enough and the call cannot
// run short.
std::wstring GuidText(REFGUID guid) {
  wchar_t text[40];
  ::StringFromGUID2(guid, text, 40);
  return text;
}

HRESULT RunScripts(const std::wstring& exePath, rlu::ScriptMode mode) {
  HRESULT first = S_OK;
  for (const AgentClass& agentClass : kClasses) {
    const HRESULT hr = rlu::RunRegistryScript(kScript, mode,
                                              {{"PROGID", rlu::WideFromAnsi(agentClass.progId)},
                                               {"NAME", rlu::WideFromAnsi(agentClass.name)},
                                               {"CLSID", GuidText(*agentClass.clsid)},
                                               {"LIBID", GuidText(LIBID_RLDAGENT2003Lib)},
                                               {"MODULE", exePath}});
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    if (FAILED(hr) && mode == rlu::ScriptMode::Register) return hr;
  }
  return first;
}

}  // namespace

const char kAgentProgId[] = "RLDAgent2003.RLDAgent";
const char kNotifyProgId[] = "RLDAgent2003.ChNotify";

HRESULT RegisterAgent(const std::wstring& exePath) {
  return rlu::ComGuard([&] {
    RLU_RETURN_IF_FAILED(RunScripts(exePath, rlu::ScriptMode::Register));
    // Registering the library also makes COM marshal the agent's interfaces between processes.
    const rlu::Bstr path(exePath.c_str());
    rlu::ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the library without registering it; RegisterTypeLib below does that as a
    // step of its own.
    RLU_RETURN_IF_FAILED(::LoadTypeLibEx(path.get(), REGKIND_NONE, library.put()));
    return ::RegisterTypeLib(library.get(), path.get(), nullptr);
  });
}

HRESULT UnregisterAgent() {
  return rlu::ComGuard([&] {
    // The path may stay empty here: it fills only the LocalServer32 value and is part of no key
    // name.
    HRESULT first = RunScripts(std::wstring(), rlu::ScriptMode::Unregister);
    // A library that is not registered is no error: there is nothing left to remove.
    rlu::Bstr registered;
    if (SUCCEEDED(::QueryPathOfRegTypeLib(LIBID_RLDAGENT2003Lib, 1, 0, LOCALE_NEUTRAL,
                                          registered.put()))) {
      const HRESULT hr =
          ::UnRegisterTypeLib(LIBID_RLDAGENT2003Lib, 1, 0, LOCALE_NEUTRAL, SYS_WIN64);
      if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    }
    return first;
  });
}

}  // namespace rld
