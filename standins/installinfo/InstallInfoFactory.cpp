/*
 * Makes install-info objects that all carry the factory's own channel.
 */
#include "InstallInfoFactory.h"

#include "CInstallInfo.h"
#include "com/ComGuard.h"

namespace rld {

STDMETHODIMP InstallInfoFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return rlu::ComGuard([&] { return CInstallInfo::CreateInstance(nullptr, iid, out, channel_); });
}

STDMETHODIMP InstallInfoFactory::LockServer(BOOL lock) noexcept {
  if (lock) {
    // Needs a matching unlock later: DllCanUnloadNow answers S_OK only at a count of zero.
    rlu::module::Lock();
  } else {
    rlu::module::Unlock();
  }
  return S_OK;
}

}  // namespace rld
