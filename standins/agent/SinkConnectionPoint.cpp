/*
 * Keeps the advised sinks in an array of slots and calls them when an event fires. Advise fills a
 * slot and returns its number, Unadvise empties that slot, and Fire and EnumConnections each work
 * on a copy of the array. A freed slot is emptied but not erased, so the cookies of the other
 * sinks stay valid.
 */
#include "SinkConnectionPoint.h"

#include <olectl.h>

#include "SnapshotEnumerator.h"
#include "com/ComGuard.h"

namespace rld {
namespace {

// The answers of a proxy whose server (the client holding the sink) has gone away.
bool SinkIsGone(HRESULT hr) noexcept {
  return hr == RPC_E_DISCONNECTED || hr == CO_E_OBJNOTCONNECTED || hr == RPC_E_SERVER_DIED ||
         hr == RPC_E_SERVER_DIED_DNE || hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) ||
         hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED);
}

}  // namespace

STDMETHODIMP SinkConnectionPoint::QueryInterface(REFIID iid, void** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
  *out = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP SinkConnectionPoint::GetConnectionInterface(IID* iid) noexcept {
  if (!iid) return E_POINTER;
  *iid = events_;
  return S_OK;
}

STDMETHODIMP SinkConnectionPoint::GetConnectionPointContainer(
    IConnectionPointContainer** container) noexcept {
  if (!container) return E_POINTER;
  *container = container_;
  // The caller gets its own reference. container_ is a plain pointer, since a counted one would
  // let the container keep itself alive.
  container_->AddRef();
  return S_OK;
}

STDMETHODIMP SinkConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) noexcept {
  if (cookie) *cookie = 0;
  if (!sink || !cookie) return E_POINTER;
  return rlu::ComGuard([&] {
    rlu::ComPtr<IDispatch> events;
    // The result is kept as IDispatch, so events_ must name a dispatch interface.
    const HRESULT hr = sink->QueryInterface(events_, events.put_void());
    if (hr == E_NOINTERFACE) return CONNECT_E_CANNOTCONNECT;
    if (FAILED(hr)) return hr;
    // The first empty slot wins: with slots {A, empty, C} the new sink goes into slot 1 and gets
    // cookie 2; with no gap it would become slot 3, cookie 4.
    size_t slot = 0;
    while (slot < sinks_.size() && sinks_[slot]) ++slot;
    if (slot == sinks_.size()) sinks_.emplace_back();
    sinks_[slot] = std::move(events);
    *cookie = static_cast<DWORD>(slot + 1);
    return S_OK;
  });
}

STDMETHODIMP SinkConnectionPoint::Unadvise(DWORD cookie) noexcept {
  // Zero is ruled out first, because cookie - 1 would wrap around.
  if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1]) return CONNECT_E_NOCONNECTION;
  // Moved out first: the release may call back into this object.
  rlu::ComPtr<IDispatch> released = std::move(sinks_[cookie - 1]);
  return S_OK;
}

STDMETHODIMP SinkConnectionPoint::EnumConnections(IEnumConnections** connections) noexcept {
  if (!connections) return E_POINTER;
  *connections = nullptr;
  return rlu::ComGuard([&] {
    std::vector<ConnectionTraits::Stored> copy;
    // Empty slots are left out, but the cookies still count them.
    for (size_t slot = 0; slot < sinks_.size(); ++slot) {
      if (sinks_[slot])
        copy.push_back({static_cast<DWORD>(slot + 1), rlu::ComPtr<IUnknown>(sinks_[slot].get())});
    }
    return ConnectionEnumerator::CreateInstance(
        nullptr, IID_IEnumConnections, reinterpret_cast<void**>(connections),
        rlu::ComPtr<IUnknown>(container_), std::move(copy), size_t{0});
  });
}

void SinkConnectionPoint::Fire(DISPID dispid, std::vector<VARIANT>& args) {
  // A copy: a sink may advise or unadvise from inside its Invoke.
  const std::vector<rlu::ComPtr<IDispatch>> sinks = sinks_;
  DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  for (size_t slot = 0; slot < sinks.size(); ++slot) {
    if (!sinks[slot]) continue;
    VARIANT result;
    ::VariantInit(&result);
    const HRESULT hr = sinks[slot]->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                           &params, &result, nullptr, nullptr);
    ::VariantClear(&result);
    // The slot is compared again because the sink may have been unadvised during Invoke and its
    // slot given to another, which must stay.
    if (SinkIsGone(hr) && slot < sinks_.size() && sinks_[slot] == sinks[slot])
      sinks_[slot] = nullptr;
  }
}

long SinkConnectionPoint::Count() const noexcept {
  long count = 0;
  for (const auto& sink : sinks_) count += sink ? 1 : 0;
  return count;
}

}  // namespace rld
