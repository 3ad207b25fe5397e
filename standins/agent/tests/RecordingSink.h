// A sink for the agent's events that records every call, and can signal an event when the call
// it waits for arrives. `answer` is what its Invoke returns.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>
#include <vector>

#include "RLDAgent_h.h"
#include "com/AnsiText.h"
#include "com/EventSink.h"

namespace rld::test {

struct ReceivedEvent {
  DISPID dispid;
  std::vector<std::string> args;  // declaration order; a long as "#<value>"
  bool operator==(const ReceivedEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ReceivedEvent& event) {
  out << event.dispid << "(";
  for (const std::string& arg : event.args) out << arg << ",";
  return out << ")";
}

class RecordingSink final : public rlu::EventSink<RecordingSink, DIID__IChNotifyEvents> {
 public:
  explicit RecordingSink(HRESULT answer = S_OK, HANDLE signal = nullptr)
      : answer_(answer), signal_(signal) {}

  // IDispatch:
  STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*,
                      EXCEPINFO*, UINT*) noexcept override {
    ReceivedEvent event{dispid, {}};
    if (flags != DISPATCH_METHOD || params->cNamedArgs != 0) event.args.push_back("bad call");
    for (UINT i = params->cArgs; i-- > 0;) {
      const VARIANT& arg = params->rgvarg[i];
      if (arg.vt == VT_BSTR) {
        event.args.push_back(rlu::AnsiFromBstr(arg.bstrVal).str());
      } else if (arg.vt == VT_I4) {
        event.args.push_back("#" + std::to_string(arg.lVal));
      } else {
        event.args.push_back("vt " + std::to_string(arg.vt));
      }
    }
    received.push_back(std::move(event));
    if (signal_ && dispid == 1 && received.back().args.size() == 3 &&
        received.back().args[1] == "#15522") {
      ::SetEvent(signal_);
    }
    return answer_;
  }

  std::vector<ReceivedEvent> received;

 private:
  ~RecordingSink() override = default;
  friend class rlu::ComObject<RecordingSink, IDispatch>;

  HRESULT answer_;
  HANDLE signal_;
};

}  // namespace rld::test
