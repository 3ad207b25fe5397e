/*
 * Creates objects through the creator it was given and counts server locks, reporting each unlock
 * through a callback so that the owner can check whether the process may end.
 */
#include "ServerClassFactory.h"

#include "com/ComGuard.h"
#include "com/ModuleLock.h"

namespace rld {

STDMETHODIMP ServerClassFactory::QueryInterface(REFIID iid, void** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
  *out = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

// Class objects are called on the server's one apartment thread only.
STDMETHODIMP_(ULONG) ServerClassFactory::AddRef() noexcept { return ++refs_; }

STDMETHODIMP_(ULONG) ServerClassFactory::Release() noexcept {
  // Kept in a local because refs_ no longer exists once the object has deleted itself.
  const ULONG refs = --refs_;
  if (refs == 0) delete this;
  return refs;
}

STDMETHODIMP ServerClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return rlu::ComGuard([&] { return creator_(iid, out); });
}

STDMETHODIMP ServerClassFactory::LockServer(BOOL lock) noexcept {
  if (lock) {
    rlu::module::Lock();
  } else {
    rlu::module::Unlock();
    // Called after the lock is dropped, so the callback sees the lowered count. It runs on each
    // unlock, not just the last.
    if (unlocked_) unlocked_();
  }
  return S_OK;
}

}  // namespace rld
