// A connection point for one outgoing interface, embedded in its container: it has an identity
// of its own (QueryInterface answers IUnknown and IConnectionPoint with itself) but lives as long
// as the container, to which it passes its reference counting.
//
// Sinks sit in a growable array of slots (4 to start, doubling when full); a cookie is the 1-based
// slot number, and an emptied slot is used again by the next Advise. The slots are guarded by a
// lock that is never held across a call out (a sink's QueryInterface, Invoke or Release), so a
// client of a multithreaded apartment may advise and unadvise while events come in on RPC threads,
// and a sink may call back into the point from inside an event.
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
#include "com/HResult.h"
#include "com/SrwLock.h"

namespace rlu {

// What a server whose clients live in other processes needs besides the plain point.
struct ConnectionPointOptions {
  // A sink whose client has gone away without unadvising (its proxy answers that the server is
  // gone) is disconnected when an event finds it so.
  bool dropGoneSinks = false;
  // Enumerators hold a reference on the container, so that it stays while a client holds one.
  bool enumeratorsHoldContainer = false;
};

class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer& container, REFIID iid,
                  ConnectionPointOptions options = {}) noexcept
      : container_(container), iid_(iid), options_(options) {}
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

  // For firing: calls `call(IUnknown& sink)` for every connected sink in slot order, the sink
  // being the pointer queried for the outgoing interface, with a reference held for the call.
  // A sink may advise or unadvise from inside the call, so the slots are read again after each.
  // `call` answers the sink's HRESULT, which matters only for dropping a gone sink.
  template <typename Call>
  void ForEachSink(Call&& call);
  std::size_t ConnectionCount() const noexcept;

 private:
  // The sink of a slot with its own reference (null for an empty slot); false past the end.
  bool SinkAt(std::size_t slot, ComPtr<IUnknown>* sink) const noexcept;

  IConnectionPointContainer& container_;
  const IID iid_;
  const ConnectionPointOptions options_;
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<ComPtr<IUnknown>> slots_;
};

// Enumerates the connection points of a container (a snapshot, each holding its reference). With
// an owner, the enumerator and its clones hold a reference on it.
HRESULT EnumerateConnectionPoints(std::vector<ComPtr<IConnectionPoint>> points,
                                  IEnumConnectionPoints** out,
                                  ComPtr<IUnknown> owner = {}) noexcept;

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

// The answers of a proxy whose server (the client holding the sink) has gone away.
inline bool SinkIsGone(HRESULT hr) noexcept {
  return hr == RPC_E_DISCONNECTED || hr == CO_E_OBJNOTCONNECTED || hr == RPC_E_SERVER_DIED ||
         hr == RPC_E_SERVER_DIED_DNE || hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) ||
         hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED);
}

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
  RLU_RETURN_IF_FAILED(hr);
  if (!queried) return CONNECT_E_CANNOTCONNECT;

  const SrwLockGuard lock(lock_, SrwLockGuard::kExclusive);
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
  ComPtr<IUnknown> sink;
  {
    const SrwLockGuard lock(lock_, SrwLockGuard::kExclusive);
    if (cookie == 0 || cookie > slots_.size() || !slots_[cookie - 1]) {
      return CONNECT_E_NOCONNECTION;
    }
    // Emptied before the release, which may call back into this point.
    sink = std::move(slots_[cookie - 1]);
    slots_[cookie - 1] = nullptr;
  }
  sink.reset();
  return S_OK;
}

inline STDMETHODIMP ConnectionPoint::EnumConnections(IEnumConnections** connections) noexcept {
  if (!connections) return E_POINTER;
  *connections = nullptr;
  return ComGuard([&] {
    auto items = std::make_shared<connection_point_detail::ConnectionEnumerator::Items>();
    {
      const SrwLockGuard lock(lock_, SrwLockGuard::kShared);
      for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        if (slots_[slot]) items->push_back({slots_[slot], static_cast<DWORD>(slot + 1)});
      }
    }
    ComPtr<IUnknown> owner;
    if (options_.enumeratorsHoldContainer) owner = ComPtr<IUnknown>(&container_);
    return connection_point_detail::ConnectionEnumerator::Make(std::move(items), connections,
                                                               std::move(owner));
  });
}

inline bool ConnectionPoint::SinkAt(std::size_t slot, ComPtr<IUnknown>* sink) const noexcept {
  // The earlier sink goes outside the lock: its last release may call back into the point.
  sink->reset();
  const SrwLockGuard lock(lock_, SrwLockGuard::kShared);
  if (slot >= slots_.size()) return false;
  *sink = slots_[slot];
  return true;
}

template <typename Call>
void ConnectionPoint::ForEachSink(Call&& call) {
  // The array may grow or shrink between two slots; each slot is looked at under the lock.
  ComPtr<IUnknown> sink;
  for (std::size_t slot = 0; SinkAt(slot, &sink); ++slot) {
    if (!sink) continue;
    const HRESULT hr = call(*sink.get());
    if (!options_.dropGoneSinks || !connection_point_detail::SinkIsGone(hr)) continue;
    ComPtr<IUnknown> dropped;
    {
      const SrwLockGuard lock(lock_, SrwLockGuard::kExclusive);
      // Only when the slot still holds this sink: the call may have let another take its place.
      if (slot < slots_.size() && slots_[slot].get() == sink.get()) dropped = std::move(slots_[slot]);
    }
  }
}

inline std::size_t ConnectionPoint::ConnectionCount() const noexcept {
  const SrwLockGuard lock(lock_, SrwLockGuard::kShared);
  std::size_t count = 0;
  for (const ComPtr<IUnknown>& sink : slots_) count += sink ? 1 : 0;
  return count;
}

inline HRESULT EnumerateConnectionPoints(std::vector<ComPtr<IConnectionPoint>> points,
                                         IEnumConnectionPoints** out,
                                         ComPtr<IUnknown> owner) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  return ComGuard([&] {
    return connection_point_detail::PointEnumerator::Make(
        std::make_shared<connection_point_detail::PointEnumerator::Items>(std::move(points)), out,
        std::move(owner));
  });
}

}  // namespace rlu
