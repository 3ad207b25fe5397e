// Entry points of RLMessages.dll: one class, the message center, by its fixed class identifier.
#include <windows.h>

#include <objbase.h>

#include "CMessageCenter.h"
#include "com/AnsiText.h"
#include "com/ClassFactory.h"
#include "com/ComGuard.h"
#include "com/ModuleLock.h"
#include "com/ModulePath.h"
#include "com/RegistryScript.h"

namespace {

// NoRemove protects the shared parent keys when the script is run to unregister; ForceRemove marks
// the class's own key, which is replaced as a whole.
const char kScript[] = R"(HKLM
{
  NoRemove Software
  {
    NoRemove Classes
    {
      NoRemove CLSID
      {
        ForceRemove %CLSID% = s 'RLMessages MessageCenter Class'
        {
          InprocServer32 = s '%MODULE%'
          {
            val ThreadingModel = s 'Both'
          }
        }
      }
    }
  }
})";

HRESULT RunScript(rlu::ScriptMode mode) {
  // A GUID in braces takes 38 characters plus the terminator, so 40 is enough.
  wchar_t clsid[40];
  ::StringFromGUID2(rlu::kMessageComponentClsid, clsid, 40);
  // The module path is needed only when registering; unregistering removes the key whatever path
  // it holds, so an empty text does.
  return rlu::RunRegistryScript(
      kScript, mode,
      {{"CLSID", std::wstring(clsid)},
       {"MODULE", mode == rlu::ScriptMode::Register ? rlu::ThisModulePathW() : std::wstring()}});
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  // Nothing here is done per thread, so the thread notifications are turned off.
  if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
  return TRUE;
}

// Gives out a class factory, not the center itself: COM calls the factory's lambda later to create
// each CMessageCenter.
STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != rlu::kMessageComponentClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return rlu::MakeClassFactory(
      [](IUnknown* outer, REFIID objectIid, void** object) {
        return rlu::Make<rlm::CMessageCenter>(outer, objectIid, object);
      },
      {}, iid, out);
}

// S_OK lets COM unload the DLL, so it must wait until the lock count is zero.
STDAPI DllCanUnloadNow() { return rlu::module::LockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
  return rlu::ComGuard([] { return RunScript(rlu::ScriptMode::Register); });
}

STDAPI DllUnregisterServer() {
  return rlu::ComGuard([] { return RunScript(rlu::ScriptMode::Unregister); });
}

}  // extern "C"
