// Entry points of RLUServiceMgr.dll.
#include <windows.h>

#include "ObjectMap.h"
#include "Registration.h"
#include "com/ModuleLock.h"

namespace {
HINSTANCE g_instance = nullptr;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Kept because the registration exports receive no instance, yet need one to find the module's
    // path and its script resources.
    g_instance = instance;
    // The creation lock must exist before the first DllGetClassObject call enters it.
    rlu::module::InitializeObjectMap();
    ::DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    rlu::module::TerminateObjectMap();
  }
  return TRUE;
}

// S_OK lets COM unload the module, so a nonzero lock count has to hold it in memory.
STDAPI DllCanUnloadNow() { return rlu::module::LockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  return rlu::module::GetClassObject(clsid, iid, out);
}

STDAPI DllRegisterServer() { return rlu::module::RegisterServer(g_instance); }

STDAPI DllUnregisterServer() { return rlu::module::UnregisterServer(g_instance); }
