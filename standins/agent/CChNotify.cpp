#include "CChNotify.h"

#include <olectl.h>

#include "NotifySources.h"
#include "SnapshotEnumerator.h"
#include "com/ComGuard.h"

namespace rld {

CChNotify::CChNotify(NotifySources* sources)
    : sources_(sources), point_(this, DIID__IChNotifyEvents) {
  if (sources_) sources_->Add(this);
}

CChNotify::~CChNotify() {
  if (sources_) sources_->Remove(this);
}

STDMETHODIMP CChNotify::ConnectionCount(long* count) noexcept {
  if (!count) return E_POINTER;
  *count = point_.Count();
  return S_OK;
}

STDMETHODIMP CChNotify::EnumConnectionPoints(IEnumConnectionPoints** points) noexcept {
  if (!points) return E_POINTER;
  *points = nullptr;
  return rlu::ComGuard([&] {
    std::vector<ConnectionPointTraits::Stored> copy{rlu::ComPtr<IConnectionPoint>(&point_)};
    return ConnectionPointEnumerator::CreateInstance(
        nullptr, IID_IEnumConnectionPoints, reinterpret_cast<void**>(points),
        rlu::ComPtr<IUnknown>(static_cast<IChNotify*>(this)), std::move(copy), size_t{0});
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

}  // namespace rld
