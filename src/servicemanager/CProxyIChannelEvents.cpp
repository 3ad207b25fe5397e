#include "servicemanager/CProxyIChannelEvents.h"

#include <oleauto.h>

#include "com/Bstr.h"
#include "com/ComGuard.h"
#include "com/Variant.h"

namespace {

enum ChannelEventId : DISPID {
  kChannelStatus = 1,
  kChannelDownloadComplete = 3,
  kChannelUpdatesComplete = 6,
};

// BSTR VARIANTs holding copies of the texts, in reverse order; cleared when they go. Throws
// std::bad_alloc when a copy cannot be made, and the copies made so far are freed then too.
class Arguments {
 public:
  explicit Arguments(std::initializer_list<BSTR> texts) : values_(texts.size()) {
    std::size_t position = values_.size();
    for (BSTR text : texts) {
      VARIANT& value = values_[--position];
      value.bstrVal = rlu::Bstr::CopyOf(text).release();
      value.vt = VT_BSTR;
    }
  }

  VARIANT* data() noexcept { return values_.data(); }
  UINT count() const noexcept { return static_cast<UINT>(values_.size()); }

 private:
  // A member, so that its clean-up also runs when the constructor throws.
  rlu::VariantArray values_;
};

}  // namespace

HRESULT CProxyIChannelEvents::Fire_ChannelStatus(BSTR channelName, BSTR status) noexcept {
  return Fire(kChannelStatus, {channelName, status});
}

HRESULT CProxyIChannelEvents::Fire_ChannelDownloadComplete(BSTR channelName) noexcept {
  return Fire(kChannelDownloadComplete, {channelName});
}

HRESULT CProxyIChannelEvents::Fire_ChannelUpdatesComplete(BSTR status) noexcept {
  return Fire(kChannelUpdatesComplete, {status});
}

HRESULT CProxyIChannelEvents::Fire(DISPID id, std::initializer_list<BSTR> texts) noexcept {
  return rlu::ComGuard([&] {
    channelEventsPoint_.ForEachSink([&](IUnknown& sink) {
      // Every sink gets copies of its own, so one that cleared its arguments leaves the next
      // sink whole texts rather than freed ones.
      Arguments arguments(texts);
      DISPPARAMS parameters = {arguments.data(), nullptr, arguments.count(), 0};
      rlu::Variant result;
      // The sink was stored as its IChannelEvents pointer, which is an IDispatch.
      return static_cast<IDispatch&>(sink).Invoke(id, IID_NULL, LOCALE_USER_DEFAULT,
                                                  DISPATCH_METHOD, &parameters, result.get(),
                                                  nullptr, nullptr);
    });
    return S_OK;
  });
}
