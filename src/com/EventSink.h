// Base of a client's sink for a source's dispatch events (the service manager's IChannelEvents,
// the agent's _IChNotifyEvents): the sink answers IDispatch and the events' own identifier, which
// is what a connection point asks for before it takes the sink. A source calls its sinks by
// dispatch identifier, so there is no type information and no name to look up; the derived sink
// writes Invoke alone:
//
//   class Printer final : public rlu::EventSink<Printer, DIID_IChannelEvents> {
//     STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
//                         UINT*) noexcept override;
//   };
#pragma once

#include <oaidl.h>

#include "com/ComObject.h"

namespace rlu {

template <typename Derived, const IID& kEvents>
class EventSink : public ComObject<Derived, IDispatch> {
 public:
  // IDispatch:
  STDMETHODIMP GetTypeInfoCount(UINT* count) noexcept override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override {
    return E_NOTIMPL;
  }

  // The events' identifier is answered by the IDispatch pointer.
  HRESULT queryExtraInterface(REFIID iid, void** out) noexcept {
    if (iid != kEvents) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    this->AddRef();
    return S_OK;
  }
};

}  // namespace rlu
