// The service manager's sink for the update agent's events (_IChNotifyEvents): decodes each
// event with the agent's type library and hands it to its handler. It is an object of its own,
// because the agent may hold it after the service manager has gone; the owner detaches it then,
// and later events are answered and dropped.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include "com/ComObject.h"
#include "com/ComPtr.h"
#include "servicemanager/agent/AgentBinding.h"

namespace rlu {

// What the sink hands the decoded events to.
class AgentEventHandler {
 public:
  // Event 1: a channel's progress; code 15522 says the whole run is complete.
  virtual void OnAgentChannelStatus(BSTR channel, long code, BSTR text) noexcept = 0;
  // Event 2: a channel's download is complete.
  virtual void OnAgentChannelDownloadComplete(BSTR channel) noexcept = 0;
  // A reference on the handler for one event, false when the handler is already going away;
  // Unhold gives it back.
  virtual bool TryHold() noexcept = 0;
  virtual void Unhold() noexcept = 0;

 protected:
  ~AgentEventHandler() = default;
};

class CAgentEventSink final : public ComObject<CAgentEventSink, IDispatch> {
 public:
  static constexpr UINT kMostParameters = 8;

  // Both must outlive the sink, or the handler be detached first.
  static HRESULT Create(AgentEventHandler& handler, AgentBinding& binding,
                        ComPtr<CAgentEventSink>* sink) noexcept;

  CAgentEventSink(const CAgentEventSink&) = delete;
  CAgentEventSink& operator=(const CAgentEventSink&) = delete;

  // Events arriving afterwards reach no handler. Safe against events arriving on other threads.
  void Detach() noexcept;

  // IDispatch:
  STDMETHODIMP GetTypeInfoCount(UINT* count) noexcept override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) noexcept override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                             DISPID* ids) noexcept override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                      VARIANT* result, EXCEPINFO* exception, UINT* argumentError) noexcept override;

  // Also answered as _IChNotifyEvents, the interface it is advised for.
  HRESULT queryExtraInterface(REFIID iid, void** out) noexcept;

 private:
  friend class ComObject<CAgentEventSink, IDispatch>;
  CAgentEventSink(AgentEventHandler& handler, AgentBinding& binding) noexcept
      : handler_(&handler), binding_(binding) {}
  ~CAgentEventSink() override = default;

  // The events' type information, loaded from the registered library once per locale asked
  // for: a registry walk per event would cost more than the event's own trip between processes.
  HRESULT EventTypeInfo(LCID locale, ITypeInfo** info) noexcept;

  // Guards handler_ and the type information cache: events arrive on RPC threads at once.
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  AgentEventHandler* handler_;
  AgentBinding& binding_;
  ComPtr<ITypeInfo> eventInfo_;
  LCID eventInfoLocale_ = 0;
};

}  // namespace rlu
