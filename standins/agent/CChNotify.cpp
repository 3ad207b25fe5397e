#include "CChNotify.h"

#include <olectl.h>

#include "NotifySources.h"
#include "com/ComGuard.h"
#include "com/Variant.h"

namespace rld {

// The agent's clients are other processes, which may end without unadvising; and the agent ends
// with its last object, which an enumerator a client still holds must keep.
CChNotify::CChNotify(NotifySources* sources)
    : sources_(sources),
      point_(*this, DIID__IChNotifyEvents,
             {.dropGoneSinks = true, .enumeratorsHoldContainer = true}) {
  if (sources_) sources_->Add(this);
}

CChNotify::~CChNotify() {
  if (sources_) sources_->Remove(this);
}

STDMETHODIMP CChNotify::ConnectionCount(long* count) noexcept {
  if (!count) return E_POINTER;
  *count = static_cast<long>(point_.ConnectionCount());
  return S_OK;
}

STDMETHODIMP CChNotify::EnumConnectionPoints(IEnumConnectionPoints** points) noexcept {
  if (!points) return E_POINTER;
  *points = nullptr;
  return rlu::ComGuard([&] {
    std::vector<rlu::ComPtr<IConnectionPoint>> all;
    all.emplace_back(&point_);
    return rlu::EnumerateConnectionPoints(std::move(all), points,
                                          rlu::ComPtr<IUnknown>(static_cast<IChNotify*>(this)));
  });
}

STDMETHODIMP CChNotify::FindConnectionPoint(REFIID iid, IConnectionPoint** point) noexcept {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (iid != DIID__IChNotifyEvents) return CONNECT_E_NOCONNECTION;
  *point = &point_;
  point_.AddRef();
  return S_OK;
}

void CChNotify::Fire(DISPID dispid, std::vector<VARIANT>& args) {
  DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  point_.ForEachSink([&](IUnknown& sink) {
    rlu::Variant result;
    // The sink was stored as its _IChNotifyEvents pointer, which is an IDispatch.
    return static_cast<IDispatch&>(sink).Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT,
                                                DISPATCH_METHOD, &params, result.get(), nullptr,
                                                nullptr);
  });
}

}  // namespace rld
