/*
 * Serves a COM class object: instances come from the stored creator function, while outside
 * references to the factory and LockServer calls are turned into module locks.
 */
#include "com/ClassFactory.h"

#include "com/ModuleLock.h"

namespace rlu {

STDMETHODIMP ClassFactory::QueryInterface(REFIID iid, void** out) noexcept {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ClassFactory::AddRef() noexcept {
  const ULONG refs = ++refs_;
  // Only the step from 1 to 2 locks, so counts running 1, 2, 3, 2, 1 take one lock and give it
  // back once.
  if (refs == 2) module::Lock();
  return refs;
}

STDMETHODIMP_(ULONG) ClassFactory::Release() noexcept {
  // Kept in a local because refs_ no longer exists after the delete.
  const ULONG refs = --refs_;
  if (refs == 1) module::Unlock();
  if (refs == 0) delete this;
  return refs;
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  // An aggregated object can only hand its inner IUnknown to the outer object.
  if (outer && (aggregation_ == Aggregation::Refused || iid != IID_IUnknown)) {
    return CLASS_E_NOAGGREGATION;
  }
  // *out is already null here, so a creator that fails without writing it still leaves null.
  return creator_(outer, iid, out);
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) noexcept {
  if (lock) {
    module::Lock();
  } else {
    module::Unlock();
  }
  return S_OK;
}

}  // namespace rlu
