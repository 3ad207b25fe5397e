// The connection point of the notification object for _IChNotifyEvents: a growable array of
// sinks (a cookie is the 1-based slot number, freed slots are reused) and the firing of an event
// to every sink through IDispatch::Invoke. It lives inside its container and shares its count.
#pragma once

#include <ocidl.h>

#include <vector>

#include "com/ComPtr.h"

namespace rld {

class SinkConnectionPoint final : public IConnectionPoint {
 public:
  SinkConnectionPoint(IConnectionPointContainer* container, REFIID events) noexcept
      : container_(container), events_(events) {}
  SinkConnectionPoint(const SinkConnectionPoint&) = delete;
  SinkConnectionPoint& operator=(const SinkConnectionPoint&) = delete;

  // IUnknown (the container's count):
  STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return container_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() noexcept override { return container_->Release(); }

  // IConnectionPoint:
  STDMETHODIMP GetConnectionInterface(IID* iid) noexcept override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) noexcept override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) noexcept override;
  STDMETHODIMP Unadvise(DWORD cookie) noexcept override;
  STDMETHODIMP EnumConnections(IEnumConnections** connections) noexcept override;

  // Calls every sink in slot order; a sink that fails does not keep the others from the event,
  // and one whose process is gone is dropped. `args` are in reverse order, as Invoke takes them.
  void Fire(DISPID dispid, std::vector<VARIANT>& args);
  long Count() const noexcept;

 private:
  IConnectionPointContainer* container_;
  IID events_;
  std::vector<rlu::ComPtr<IDispatch>> sinks_;
};

}  // namespace rld
