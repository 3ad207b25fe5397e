// The event source of the service manager: its IChannelEvents connection point and the firing of
// the events to every connected client sink.
#pragma once

#include <ocidl.h>

#include <initializer_list>

#include "RLUServiceMgr_h.h"
#include "com/ConnectionPoint.h"

class CProxyIChannelEvents {
 public:
  CProxyIChannelEvents(const CProxyIChannelEvents&) = delete;
  CProxyIChannelEvents& operator=(const CProxyIChannelEvents&) = delete;

  HRESULT Fire_ChannelStatus(BSTR channelName, BSTR status) noexcept;
  HRESULT Fire_ChannelDownloadComplete(BSTR channelName) noexcept;
  HRESULT Fire_ChannelUpdatesComplete(BSTR status) noexcept;

 protected:
  explicit CProxyIChannelEvents(IConnectionPointContainer& container) noexcept
      : channelEventsPoint_(container, DIID_IChannelEvents) {}
  // Releases every client sink still connected.
  ~CProxyIChannelEvents() = default;

  rlu::ConnectionPoint& ChannelEventsPoint() noexcept { return channelEventsPoint_; }

 private:
  // Sends the event to every sink in slot order. The texts go as BSTR VARIANTs in reverse order,
  // as Invoke expects them; what a sink answers does not stop the others. E_OUTOFMEMORY when the
  // texts cannot be copied, else S_OK.
  HRESULT Fire(DISPID id, std::initializer_list<BSTR> texts) noexcept;

  rlu::ConnectionPoint channelEventsPoint_;
};
