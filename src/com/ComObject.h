// Base of our COM classes. The interfaces an object answers are listed once, as template
// arguments, and QueryInterface is generated from that list:
//
//   class CService final : public rlu::ComObject<CService, IService> { ... };
//
// The reference count is interlocked: an object of a multithreaded apartment is addressed from
// several threads at once, and agent events arrive on RPC threads. Objects take one module lock
// for their lifetime and can be aggregated: with an outer object, the interfaces delegate their
// IUnknown methods to it and `innerUnknown()` is the non-delegating IUnknown.
#pragma once

#include <unknwn.h>

#include <atomic>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "com/ComPtr.h"
#include "com/ModuleLock.h"

namespace rlu {

// Interfaces that are answered by the pointer of a listed interface derived from them, for
// example IServiceManager by IServiceManager2. Specialise next to the interface declaration.
template <typename Interface>
struct AlsoAnswers {
  using type = std::tuple<>;
};

template <typename Derived, typename First, typename... Rest>
class ComObject : public First, public Rest... {
 public:
  // IUnknown:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override {
    return outer_ ? outer_->QueryInterface(iid, out) : innerQueryInterface(iid, out);
  }
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return outer_ ? outer_->AddRef() : ++refs_; }
  STDMETHODIMP_(ULONG) Release() noexcept override {
    return outer_ ? outer_->Release() : releaseInner();
  }

  // The object's identity: the non-delegating IUnknown when aggregated, else the first interface.
  IUnknown* innerUnknown() noexcept {
    return outer_ ? static_cast<IUnknown*>(&inner_)
                  : static_cast<IUnknown*>(static_cast<First*>(this));
  }
  ULONG refCount() const noexcept { return refs_.load(); }
  // One more reference, unless the count has already reached 0 (the object is being destroyed):
  // for a caller on another thread that found the object through a plain pointer. Release
  // gives the reference back. Not for an aggregated object.
  bool tryAddRef() noexcept {
    ULONG refs = refs_.load();
    while (refs != 0) {
      if (refs_.compare_exchange_weak(refs, refs + 1)) return true;
    }
    return false;
  }

  // Creates an object and queries it for `iid`, as a class factory does. The object starts with
  // no reference; a failed query destroys it again. Constructor arguments are forwarded.
  template <typename... Args>
  static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out, Args&&... args) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    Derived* object = new (std::nothrow) Derived(std::forward<Args>(args)...);
    if (!object) return E_OUTOFMEMORY;
    object->outer_ = outer;
    // Hold the object while it is queried, so a failed query frees it and nothing else.
    object->inner_.AddRef();
    const HRESULT hr = object->inner_.QueryInterface(iid, out);
    object->inner_.Release();
    return hr;
  }

  // Creates an unaggregated object and hands out the requested interface as a ComPtr.
  template <typename Interface, typename... Args>
  static HRESULT Create(ComPtr<Interface>* out, Args&&... args) noexcept {
    return CreateInstance(nullptr, __uuidof(Interface), out->put_void(),
                          std::forward<Args>(args)...);
  }

 protected:
  ComObject() noexcept : inner_(this) { module::Lock(); }
  virtual ~ComObject() { module::Unlock(); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // A derived class can answer further interfaces (tear-offs, connection points) here.
  HRESULT queryExtraInterface(REFIID, void**) noexcept { return E_NOINTERFACE; }

 private:
  // The non-delegating IUnknown of an aggregated object.
  class Inner final : public IUnknown {
   public:
    explicit Inner(ComObject* owner) noexcept : owner_(owner) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override {
      return owner_->innerQueryInterface(iid, out);
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++owner_->refs_; }
    STDMETHODIMP_(ULONG) Release() noexcept override { return owner_->releaseInner(); }

   private:
    ComObject* owner_;
  };

  template <typename Listed, typename Tuple>
  struct AnswersAlias;
  template <typename Listed, typename... Aliases>
  struct AnswersAlias<Listed, std::tuple<Aliases...>> {
    static bool matches(REFIID iid) noexcept { return ((iid == __uuidof(Aliases)) || ...); }
  };

  template <typename Listed>
  bool tryInterface(REFIID iid, void** out) noexcept {
    if (iid == __uuidof(Listed) ||
        AnswersAlias<Listed, typename AlsoAnswers<Listed>::type>::matches(iid)) {
      *out = static_cast<Listed*>(static_cast<Derived*>(this));
      return true;
    }
    return false;
  }

  HRESULT innerQueryInterface(REFIID iid, void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown) {
      *out = innerUnknown();
    } else if (!(tryInterface<First>(iid, out) || (tryInterface<Rest>(iid, out) || ...))) {
      // On success queryExtraInterface has taken its own reference.
      const HRESULT hr = static_cast<Derived*>(this)->queryExtraInterface(iid, out);
      if (FAILED(hr)) *out = nullptr;
      return hr;
    }
    static_cast<IUnknown*>(*out)->AddRef();
    return S_OK;
  }

  ULONG releaseInner() noexcept {
    // The count this call brought it to: another thread may change refs_ at once.
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

  std::atomic<ULONG> refs_{0};
  IUnknown* outer_ = nullptr;
  Inner inner_;
};

}  // namespace rlu
