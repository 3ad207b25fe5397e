// A client's IChannelEvents sink for tests: records every event as "Name(arguments)" and, in
// detail, as it arrived; when given an event, signals it once ChannelUpdatesComplete arrives.
// A test of the connection point can have it answer a failure, note its name in a log that
// several sinks share, and clear the arguments it got, as a careless client might.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "RLUServiceMgr_h.h"
#include "com/AnsiText.h"
#include "com/EventSink.h"

namespace rlu::test {

class ChannelEventsRecorder final : public EventSink<ChannelEventsRecorder, DIID_IChannelEvents> {
 public:
  // One call of Invoke as it arrived.
  struct Call {
    DISPID id;
    std::vector<std::wstring> arguments;  // in Invoke's reverse order; "(null)" for no text
    std::vector<VARTYPE> types;
    LCID locale;
    WORD flags;
    bool nullIid;
    UINT named;
    bool withResult;
  };

  explicit ChannelEventsRecorder(HANDLE complete = nullptr) : complete_(complete) {}

  // IDispatch:
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                      VARIANT* result, EXCEPINFO*, UINT*) noexcept override {
    static const char* const kNames[] = {"",
                                         "ChannelStatus",
                                         "ChannelUpToDate",
                                         "ChannelDownloadComplete",
                                         "ChannelInstallComplete",
                                         "ChannelError",
                                         "ChannelUpdatesComplete"};
    Call detail{
        id, {}, {}, locale, flags, iid == IID_NULL, parameters->cNamedArgs, result != nullptr};
    std::string call = id >= 1 && id <= 6 ? kNames[id] : "?";
    call += "(";
    // The arguments come last first, as IDispatch::Invoke passes them.
    for (UINT i = parameters->cArgs; i-- > 0;) {
      const VARIANT& argument = parameters->rgvarg[i];
      const bool text = argument.vt == VT_BSTR && argument.bstrVal;
      call += text ? AnsiFromBstr(argument.bstrVal).str() : std::string("(null)");
      if (i) call += ",";
    }
    for (UINT i = 0; i < parameters->cArgs; ++i) {
      VARIANT& argument = parameters->rgvarg[i];
      const bool text = argument.vt == VT_BSTR && argument.bstrVal;
      detail.arguments.push_back(text ? argument.bstrVal : L"(null)");
      detail.types.push_back(argument.vt);
      if (clearsArguments) ::VariantClear(&argument);
    }
    calls.push_back(call + ")");
    received.push_back(detail);
    if (order) order->push_back(name);
    if (id == 6 && complete_) ::SetEvent(complete_);
    if (onInvoke) onInvoke();
    return answer;
  }

  std::vector<std::string> calls;
  std::vector<Call> received;
  // Runs after each event was recorded, as a client's handler would.
  std::function<void()> onInvoke;
  // What Invoke answers.
  HRESULT answer = S_OK;
  // When set, every call appends `name` here.
  std::vector<std::string>* order = nullptr;
  std::string name;
  bool clearsArguments = false;

 private:
  HANDLE complete_;
};

}  // namespace rlu::test
