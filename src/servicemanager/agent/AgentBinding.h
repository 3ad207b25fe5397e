// How the service manager reaches the update agent's COM server: its main object, its
// notification object, the class whose registration names the agent's program, and the
// description of the agent's events from its type library.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include "RLDAgent_h.h"

namespace rlu {

class AgentBinding {
 public:
  virtual ~AgentBinding() = default;
  // The agent main object, or the creation's error (with a null pointer).
  virtual HRESULT CreateAgent(IRLDAgent** agent) noexcept = 0;
  // The notification object, the source of the agent's events.
  virtual HRESULT CreateNotifySource(IChNotify** source) noexcept = 0;
  // The class of the agent main object: its LocalServer32 key names the agent's program.
  virtual const CLSID& AgentClass() const noexcept = 0;
  // _IChNotifyEvents of the agent's type library in the given locale.
  virtual HRESULT LoadEventTypeInfo(LCID locale, ITypeInfo** info) noexcept = 0;
};

// The registered agent: CoCreateInstance with CLSCTX_ALL and the type library from the registry.
AgentBinding& ProductionAgentBinding();

}  // namespace rlu
