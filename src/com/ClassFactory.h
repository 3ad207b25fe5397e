// The class object of a creatable class, for the DLL's object map and the stand-ins' servers
// alike: it checks its arguments, refuses an aggregation the class cannot take, turns anything
// the creation throws into an HRESULT and locks the module for LockServer. What differs between
// them is only what its own references keep alive (`FactoryLifetime`) and what runs once a
// server's last lock is gone.
//
// `Make<T>` creates an object of a ComObject class. A factory that derives from ComObject cannot
// call its class's static CreateInstance by that name, since IClassFactory::CreateInstance hides
// it; `Make` reaches it whatever the class declares.
#pragma once

#include <unknwn.h>

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "com/ComGuard.h"
#include "com/ComObject.h"
#include "com/ModuleLock.h"

namespace rlu {

namespace class_factory_detail {
template <typename Derived, typename... Interfaces>
ComObject<Derived, Interfaces...>* ComObjectBaseOf(ComObject<Derived, Interfaces...>*);
}  // namespace class_factory_detail

// Creates an object of `T` (a ComObject class), aggregated by `outer` when it is non-null, and
// queries it for `iid`; constructor arguments are forwarded.
template <typename T, typename... Args>
HRESULT Make(IUnknown* outer, REFIID iid, void** out, Args&&... args) noexcept {
  using Base = std::remove_pointer_t<decltype(class_factory_detail::ComObjectBaseOf(
      static_cast<T*>(nullptr)))>;
  return Base::CreateInstance(outer, iid, out, std::forward<Args>(args)...);
}

// Creates an instance; `outer` is non-null only for classes that accept aggregation.
using InstanceCreator = HRESULT (*)(IUnknown* outer, REFIID iid, void** out);

enum class Aggregation { Refused, Supported };

enum class FactoryLifetime {
  // Cached by the module's object map, whose own first reference does not count as a module
  // lock: only a client's hold does (the count going from 1 to 2 locks the module, from 2 back
  // to 1 unlocks it).
  Cached,
  // Made for one request: every reference holds the module, as any live object does.
  PerRequest,
  // A local server's registered class object: COM holds it for as long as it is registered and
  // its references keep nothing alive; the server ends when its objects and locks are gone.
  Registered,
};

struct ClassFactoryOptions {
  Aggregation aggregation = Aggregation::Refused;
  FactoryLifetime lifetime = FactoryLifetime::PerRequest;
};

// Runs after LockServer(FALSE) has given its lock back; a local server checks there whether it
// can end.
struct NothingOnUnlock {
  void operator()() const noexcept {}
};

// `Creator` is called as HRESULT(IUnknown* outer, REFIID iid, void** out); the factory starts
// with one reference, its creator's.
template <typename Creator, typename OnUnlock = NothingOnUnlock>
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(Creator creator, ClassFactoryOptions options = {},
                        OnUnlock onUnlock = {}) noexcept
      : creator_(std::move(creator)),
        aggregation_(options.aggregation),
        locksFrom_(LocksFrom(options.lifetime)),
        onUnlock_(std::move(onUnlock)) {
    if (locksFrom_ == 1) module::Lock();
  }
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  // IUnknown:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() noexcept override {
    const ULONG refs = ++refs_;
    if (refs == locksFrom_) module::Lock();
    return refs;
  }
  STDMETHODIMP_(ULONG) Release() noexcept override {
    // The count this call brought it to: another thread may change refs_ at once.
    const ULONG refs = --refs_;
    if (refs + 1 == locksFrom_) module::Unlock();
    if (refs == 0) delete this;
    return refs;
  }

  // IClassFactory:
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An aggregated object can only hand its inner IUnknown to the outer object.
    if (outer && (aggregation_ == Aggregation::Refused || iid != IID_IUnknown)) {
      return CLASS_E_NOAGGREGATION;
    }
    return ComGuard([&] { return creator_(outer, iid, out); });
  }
  STDMETHODIMP LockServer(BOOL lock) noexcept override {
    if (lock) {
      module::Lock();
    } else {
      module::Unlock();
      onUnlock_();
    }
    return S_OK;
  }

 private:
  ~ClassFactory() = default;

  // The reference count from which the factory holds one module lock; 0 for never.
  static constexpr ULONG LocksFrom(FactoryLifetime lifetime) noexcept {
    switch (lifetime) {
      case FactoryLifetime::Cached:
        return 2;
      case FactoryLifetime::PerRequest:
        return 1;
      case FactoryLifetime::Registered:
        break;
    }
    return 0;
  }

  std::atomic<ULONG> refs_{1};
  Creator creator_;
  Aggregation aggregation_;
  ULONG locksFrom_;
  OnUnlock onUnlock_;
};

// A factory made for one request of DllGetClassObject, queried for `iid`: the way of a DLL that
// keeps no object map.
template <typename Creator>
HRESULT MakeClassFactory(Creator creator, ClassFactoryOptions options, REFIID iid,
                         void** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  options.lifetime = FactoryLifetime::PerRequest;
  auto* factory = new (std::nothrow) ClassFactory<Creator>(std::move(creator), options);
  if (!factory) return E_OUTOFMEMORY;
  // A failed query leaves the creator's reference as the last one, which frees the factory.
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}

}  // namespace rlu
