// A COM enumerator (IEnumConnections, IEnumConnectionPoints, ...) over a snapshot of items taken
// when it was made. Clones share the snapshot, so copying an enumerator copies no items. Each
// item handed out by Next carries its own reference, as the caller releases it. An enumerator
// may hold a reference on its owner (the object that made it), for a server whose lifetime ends
// with its last object: it must not end while a client still holds an enumerator.
//
//   struct Traits { using Item = CONNECTDATA; using Stored = ...;
//                   static void Copy(const Stored&, Item*) noexcept; };
#pragma once

#include <unknwn.h>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "com/ComGuard.h"
#include "com/ComObject.h"
#include "com/ComPtr.h"

namespace rlu {

template <typename EnumInterface, typename Traits>
class ComEnumerator final : public ComObject<ComEnumerator<EnumInterface, Traits>, EnumInterface> {
 public:
  using Item = typename Traits::Item;
  using Items = std::vector<typename Traits::Stored>;

  static HRESULT Make(std::shared_ptr<const Items> items, EnumInterface** out,
                      ComPtr<IUnknown> owner = {}) noexcept {
    return Base::CreateInstance(nullptr, __uuidof(EnumInterface), reinterpret_cast<void**>(out),
                                std::move(items), std::size_t{0}, std::move(owner));
  }

  // EnumInterface:
  STDMETHODIMP Next(ULONG count, Item* items, ULONG* fetched) noexcept override {
    if (fetched) *fetched = 0;
    if (!items || (count != 1 && !fetched)) return E_POINTER;
    ULONG copied = 0;
    for (; copied < count && position_ < items_->size(); ++copied, ++position_) {
      Traits::Copy((*items_)[position_], &items[copied]);
    }
    if (fetched) *fetched = copied;
    return copied == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) noexcept override {
    const std::size_t left = items_->size() - position_;
    if (count > left) {
      position_ = items_->size();
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }
  STDMETHODIMP Reset() noexcept override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(EnumInterface** out) noexcept override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Base::CreateInstance(nullptr, __uuidof(EnumInterface), reinterpret_cast<void**>(out),
                                items_, position_, owner_);
  }

 private:
  using Base = ComObject<ComEnumerator<EnumInterface, Traits>, EnumInterface>;
  friend Base;

  ComEnumerator(std::shared_ptr<const Items> items, std::size_t position,
                ComPtr<IUnknown> owner) noexcept
      : items_(std::move(items)), position_(position), owner_(std::move(owner)) {}
  ~ComEnumerator() override = default;

  std::shared_ptr<const Items> items_;
  std::size_t position_;
  ComPtr<IUnknown> owner_;
};

}  // namespace rlu
