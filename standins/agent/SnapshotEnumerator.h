// An IEnumXxx over a copy of a list taken when it was made: the connection point's sinks, the
// notification object's one connection point. Each item handed out carries its own reference.
// It holds the object that made it, as the agent ends only when its last object goes and hears
// of that from the notification objects, not from their enumerators.
#pragma once

#include <ocidl.h>

#include <vector>

#include "com/ComGuard.h"
#include "com/ComObject.h"

namespace rld {

// Traits: `Stored` is what the copy keeps, `Copy(stored, item*)` fills one item with a new
// reference.
template <typename Enum, typename Item, typename Traits>
class SnapshotEnumerator final
    : public rlu::ComObject<SnapshotEnumerator<Enum, Item, Traits>, Enum> {
 public:
  using Stored = typename Traits::Stored;

  SnapshotEnumerator(rlu::ComPtr<IUnknown> owner, std::vector<Stored> items, size_t position)
      : owner_(std::move(owner)), items_(std::move(items)), position_(position) {}

  STDMETHODIMP Next(ULONG count, Item* items, ULONG* fetched) noexcept override {
    if (!items || (count > 1 && !fetched)) return E_POINTER;
    if (fetched) *fetched = 0;
    ULONG done = 0;
    for (; done < count && position_ < items_.size(); ++done, ++position_) {
      Traits::Copy(items_[position_], &items[done]);
    }
    if (fetched) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) noexcept override {
    const size_t left = items_.size() - position_;
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() noexcept override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(Enum** clone) noexcept override {
    if (!clone) return E_POINTER;
    *clone = nullptr;
    return rlu::ComGuard([&] {
      return SnapshotEnumerator::CreateInstance(
          nullptr, __uuidof(Enum), reinterpret_cast<void**>(clone), owner_, items_, position_);
    });
  }

 private:
  ~SnapshotEnumerator() override = default;
  friend class rlu::ComObject<SnapshotEnumerator<Enum, Item, Traits>, Enum>;

  rlu::ComPtr<IUnknown> owner_;
  std::vector<Stored> items_;
  size_t position_;
};

struct ConnectionTraits {
  struct Stored {
    DWORD cookie;
    rlu::ComPtr<IUnknown> sink;
  };
  static void Copy(const Stored& stored, CONNECTDATA* item) noexcept {
    item->dwCookie = stored.cookie;
    stored.sink.copyTo(&item->pUnk);
  }
};
using ConnectionEnumerator = SnapshotEnumerator<IEnumConnections, CONNECTDATA, ConnectionTraits>;

struct ConnectionPointTraits {
  using Stored = rlu::ComPtr<IConnectionPoint>;
  static void Copy(const Stored& stored, IConnectionPoint** item) noexcept { stored.copyTo(item); }
};
using ConnectionPointEnumerator =
    SnapshotEnumerator<IEnumConnectionPoints, IConnectionPoint*, ConnectionPointTraits>;

}  // namespace rld
