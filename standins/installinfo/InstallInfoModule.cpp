// Entry points of RLDInstallInfo.dll.
#include <windows.h>

#include <objbase.h>

#include <string>
#include <vector>

#include "CInstallInfo.h"
#include "InstallInfoIds.h"
#include "InstallInfoRegistration.h"
#include "com/ClassFactory.h"
#include "com/ComGuard.h"
#include "com/HResult.h"
#include "com/ModuleLock.h"
#include "com/ModulePath.h"

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return rlu::ComGuard([&] {
    std::string channel;
    RLU_RETURN_IF_FAILED(rld::RegisteredInstallInfoChannel(clsid, &channel));
    // Every instance the class object makes answers for the channel its class stands for.
    return rlu::MakeClassFactory(
        [channel = std::move(channel)](IUnknown* outer, REFIID objectIid, void** object) {
          return rlu::Make<rld::CInstallInfo>(outer, objectIid, object, channel);
        },
        {}, iid, out);
  });
}

STDAPI DllCanUnloadNow() { return rlu::module::LockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
  return rlu::ComGuard([] {
    return rld::RegisterInstallInfo(rld::DefaultInstallInfoChannels(), rlu::ThisModulePathW());
  });
}

STDAPI DllUnregisterServer() {
  return rlu::ComGuard(
      [] { return rld::UnregisterInstallInfo(rld::DefaultInstallInfoChannels()); });
}

// regsvr32 /n /i:"A,B" RLDInstallInfo.dll registers the classes of channels A and B;
// regsvr32 /u /n /i:"A,B" removes them again.
STDAPI DllInstall(BOOL install, const wchar_t* list) {
  return rlu::ComGuard([&] {
    std::vector<std::string> channels;
    if (!list || !rld::ParseChannelList(list, &channels)) return E_INVALIDARG;
    return install ? rld::RegisterInstallInfo(channels, rlu::ThisModulePathW())
                   : rld::UnregisterInstallInfo(channels);
  });
}

}  // extern "C"
