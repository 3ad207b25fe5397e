// A connection point for one outgoing interface, embedded in its container: it has an identity
// of its own (QueryInterface answers IUnknown and IConnectionPoint with itself) but lives as long
// as the container, to which it passes its reference counting.
//
// Sinks sit in a growable array of slots (4 to start, doubling when full); a cookie is the 1-based
// slot number, and an emptied slot is used again by the next Advise. One apartment, no locks:
// Advise, Unadvise and firing run one at a time.
#pragma once

#include <ocidl.h>
#include <olectl.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "com/ComEnumerator.h"
#include "com/ComGuard.h"
#include "com/ComPtr.h"

namespace rlu {

class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer& container, REFIID iid) noexcept
      : container_(container), iid_(iid) {}
  // Releases every sink still connected.
  ~ConnectionPoint() = default;
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  // IUnknown:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return container_.AddRef(); }
  STDMETHODIMP_(ULONG) Release() noexcept override { return container_.Release(); }

  // IConnectionPoint:
  STDMETHODIMP GetConnectionInterface(IID* iid) noexcept override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) noexcept override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) noexcept override;
  STDMETHODIMP Unadvise(DWORD cookie) noexcept override;
  STDMETHODIMP EnumConnections(IEnumConnections** connections) noexcept override;

  // For firing: the slots in order, empty ones included. The array may change while a sink is
  // called, so a caller asks for the count again after each call.
  std::size_t SlotCount() const noexcept { return slots_.size(); }
  // The sink in a slot (as queried for the outgoing interface), or null for an empty slot.
  ComPtr<IUnknown> SinkAt(std::size_t slot) const noexcept {
    return slot < slots_.size() ? slots_[slot] : ComPtr<IUnknown>();
  }

 private:
  IConnectionPointContainer& container_;
  const IID iid_;
  std::vector<ComPtr<IUnknown>> slots_;
};

// Enumerates the connection points of a container (a snapshot, each holding its reference).
HRESULT EnumerateConnectionPoints(std::vector<ComPtr<IConnectionPoint>> points,
                                  IEnumConnectionPoints** out) noexcept;

namespace connection_point_detail {

constexpr std::size_t kFirstSlotCount = 4;
// Cookies are DWORDs; an array that could hand out a cookie beyond them is refused.
constexpr std::size_t kMostSlots = std::numeric_limits<DWORD>::max() / 2;

struct ConnectionTraits {
  using Item = CONNECTDATA;
  struct Stored {
    ComPtr<IUnknown> sink;
    DWORD cookie;
  };
  static void Copy(const Stored& stored, Item* out) noexcept {
    out->pUnk = stored.sink.get();
    out->pUnk->AddRef();
    out->dwCookie = stored.cookie;
  }
};

struct PointTraits {
  using Item = IConnectionPoint*;
  using Stored = ComPtr<IConnectionPoint>;
  static void Copy(const Stored& stored, Item* out) noexcept {
    *out = stored.get();
    (*out)->AddRef();
  }
};

using ConnectionEnumerator = ComEnumerator<IEnumConnections, ConnectionTraits>;
using PointEnumerator = ComEnumerator<IEnumConnectionPoints, PointTraits>;

}  // namespace connection_point_detail

inline STDMETHODIMP ConnectionPoint::QueryInterface(REFIID iid, void** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
  *out = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

inline STDMETHODIMP ConnectionPoint::GetConnectionInterface(IID* iid) noexcept {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

inline STDMETHODIMP ConnectionPoint::GetConnectionPointContainer(
    IConnectionPointContainer** container) noexcept {
  if (!container) return E_POINTER;
  *container = &container_;
  container_.AddRef();
  return S_OK;
}

inline STDMETHODIMP ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) noexcept {
  if (cookie) *cookie = 0;
  if (!sink || !cookie) return E_POINTER;
  ComPtr<IUnknown> queried;
  const HRESULT hr = sink->QueryInterface(iid_, queried.put_void());
  if (hr == E_NOINTERFACE) return CONNECT_E_CANNOTCONNECT;
  if (FAILED(hr)) return hr;
  if (!queried) return CONNECT_E_CANNOTCONNECT;

  std::size_t slot = 0;
  while (slot < slots_.size() && slots_[slot]) ++slot;
  if (slot == slots_.size()) {
    const std::size_t grown =
        slots_.empty() ? connection_point_detail::kFirstSlotCount : slots_.size() * 2;
    // The queried reference goes with `queried` on every way out.
    if (grown > connection_point_detail::kMostSlots) return CONNECT_E_ADVISELIMIT;
    try {
      slots_.resize(grown);
    } catch (const std::bad_alloc&) {
      return CONNECT_E_ADVISELIMIT;
    }
  }
  slots_[slot] = std::move(queried);
  *cookie = static_cast<DWORD>(slot + 1);
  return S_OK;
}

inline STDMETHODIMP ConnectionPoint::Unadvise(DWORD cookie) noexcept {
  if (cookie == 0 || cookie > slots_.size() || !slots_[cookie - 1]) {
    return CONNECT_E_NOCONNECTION;
  }
  // Emptied before the release, which may call back into this point.
  ComPtr<IUnknown> sink = std::move(slots_[cookie - 1]);
  slots_[cookie - 1] = nullptr;
  sink.reset();
  return S_OK;
}

inline STDMETHODIMP ConnectionPoint::EnumConnections(IEnumConnections** connections) noexcept {
  if (!connections) return E_POINTER;
  *connections = nullptr;
  return ComGuard([&] {
    auto items = std::make_shared<connection_point_detail::ConnectionEnumerator::Items>();
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
      if (slots_[slot]) items->push_back({slots_[slot], static_cast<DWORD>(slot + 1)});
    }
    return connection_point_detail::ConnectionEnumerator::Make(std::move(items), connections);
  });
}

inline HRESULT EnumerateConnectionPoints(std::vector<ComPtr<IConnectionPoint>> points,
                                         IEnumConnectionPoints** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  return ComGuard([&] {
    return connection_point_detail::PointEnumerator::Make(
        std::make_shared<connection_point_detail::PointEnumerator::Items>(std::move(points)), out);
  });
}

}  // namespace rlu
