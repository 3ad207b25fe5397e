// The agent's notification object: its one connection point carries the agent's events
// (_IChNotifyEvents) to the sinks advised on it. Every live notification object is listed in
// the process's NotifySources, through which the agent raises an event on all of them.
#pragma once

#include <ocidl.h>

#include <vector>

#include "RLDAgent_h.h"
#include "com/ComObject.h"
#include "com/ConnectionPoint.h"

namespace rld {

class NotifySources;

class CChNotify final : public rlu::ComObject<CChNotify, IChNotify, IConnectionPointContainer> {
 public:
  explicit CChNotify(NotifySources* sources);

  // IChNotify:
  STDMETHODIMP ConnectionCount(long* count) noexcept override;

  // IConnectionPointContainer:
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) noexcept override;
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) noexcept override;

  // Calls every sink in slot order; a sink that fails does not keep the others from the event,
  // and one whose client has gone is dropped. `args` are in reverse order, as Invoke takes them.
  void Fire(DISPID dispid, std::vector<VARIANT>& args);

 private:
  ~CChNotify() override;
  friend class rlu::ComObject<CChNotify, IChNotify, IConnectionPointContainer>;

  NotifySources* sources_;
  rlu::ConnectionPoint point_;
};

}  // namespace rld
