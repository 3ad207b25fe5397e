// The class object of a class this local server offers. Unlike an in-process server's, its own
// reference count keeps nothing alive: COM holds it for as long as it is registered, and the
// process ends when the objects and LockServer locks are gone, not when COM lets go of it.
#pragma once

#include <unknwn.h>

#include <functional>

namespace rld {

class ServerClassFactory final : public IClassFactory {
 public:
  using Creator = std::function<HRESULT(REFIID iid, void** out)>;
  using Unlocked = std::function<void()>;

  ServerClassFactory(Creator creator, Unlocked unlocked)
      : creator_(std::move(creator)), unlocked_(std::move(unlocked)) {}
  ServerClassFactory(const ServerClassFactory&) = delete;
  ServerClassFactory& operator=(const ServerClassFactory&) = delete;

  // IUnknown:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  // IClassFactory:
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept override;
  STDMETHODIMP LockServer(BOOL lock) noexcept override;

 private:
  ~ServerClassFactory() = default;

  ULONG refs_ = 1;
  Creator creator_;
  Unlocked unlocked_;
};

}  // namespace rld
