// A client's IChannelEvents sink for tests: records every event as "Name(arguments)" and, when
// given an event, signals it once ChannelUpdatesComplete arrives.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "RLUServiceMgr_h.h"
#include "com/AnsiText.h"
#include "com/ComObject.h"

namespace rlu::test {

class ChannelEventsRecorder final : public ComObject<ChannelEventsRecorder, IDispatch> {
 public:
  explicit ChannelEventsRecorder(HANDLE complete = nullptr) : complete_(complete) {}

  HRESULT queryExtraInterface(REFIID iid, void** out) noexcept {
    if (iid != DIID_IChannelEvents) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP GetTypeInfoCount(UINT*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                      UINT*) noexcept override {
    static const char* const kNames[] = {"",
                                         "ChannelStatus",
                                         "ChannelUpToDate",
                                         "ChannelDownloadComplete",
                                         "ChannelInstallComplete",
                                         "ChannelError",
                                         "ChannelUpdatesComplete"};
    std::string call = id >= 1 && id <= 6 ? kNames[id] : "?";
    call += "(";
    // The arguments come last first, as IDispatch::Invoke passes them.
    for (UINT i = parameters->cArgs; i-- > 0;) {
      const VARIANT& argument = parameters->rgvarg[i];
      call += argument.vt == VT_BSTR && argument.bstrVal ? AnsiFromBstr(argument.bstrVal).str()
                                                         : std::string("(null)");
      if (i) call += ",";
    }
    calls.push_back(call + ")");
    if (id == 6 && complete_) ::SetEvent(complete_);
    return S_OK;
  }

  std::vector<std::string> calls;

 private:
  HANDLE complete_;
};

}  // namespace rlu::test
