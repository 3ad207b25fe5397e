#include "ClassRegistrations.h"

#include <objbase.h>

#include "com/ComGuard.h"

namespace rld {

HRESULT ClassRegistrations::Register(REFCLSID clsid, IClassFactory* factory) noexcept {
  return rlu::ComGuard([&] {
    cookies_.reserve(cookies_.size() + 1);
    DWORD cookie = 0;
    // Several clients, and both classes, are served by one process: the notification objects
    // must live where the commands are carried out.
    const HRESULT hr = ::CoRegisterClassObject(clsid, factory, CLSCTX_LOCAL_SERVER,
                                               REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED, &cookie);
    if (SUCCEEDED(hr)) cookies_.push_back(cookie);
    return hr;
  });
}

HRESULT ClassRegistrations::Resume() noexcept { return ::CoResumeClassObjects(); }

void ClassRegistrations::RevokeAll() noexcept {
  for (DWORD cookie : cookies_) ::CoRevokeClassObject(cookie);
  cookies_.clear();
}

}  // namespace rld
