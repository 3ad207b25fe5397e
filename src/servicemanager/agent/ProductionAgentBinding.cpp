#include <objbase.h>
#include <oleauto.h>

#include "com/ComPtr.h"
#include "com/HResult.h"
#include "servicemanager/agent/AgentBinding.h"

namespace rlu {
namespace {

constexpr WORD kAgentTypeLibMajor = 1;
constexpr WORD kAgentTypeLibMinor = 0;

class RegisteredAgent final : public AgentBinding {
 public:
  // Both objects live in the agent's own process: only its local server is meant, never an
  // in-process or remote registration of the same class.
  HRESULT CreateAgent(IRLDAgent** agent) noexcept override {
    return ::CoCreateInstance(CLSID_RLDAgent, nullptr, CLSCTX_LOCAL_SERVER, IID_IRLDAgent,
                              reinterpret_cast<void**>(agent));
  }
  HRESULT CreateNotifySource(IChNotify** source) noexcept override {
    return ::CoCreateInstance(CLSID_ChNotify, nullptr, CLSCTX_LOCAL_SERVER, IID_IChNotify,
                              reinterpret_cast<void**>(source));
  }
  const CLSID& AgentClass() const noexcept override { return CLSID_RLDAgent; }
  HRESULT LoadEventTypeInfo(LCID locale, ITypeInfo** info) noexcept override {
    if (!info) return E_POINTER;
    *info = nullptr;
    ComPtr<ITypeLib> library;
    RLU_RETURN_IF_FAILED(::LoadRegTypeLib(LIBID_RLDAGENT2003Lib, kAgentTypeLibMajor,
                                          kAgentTypeLibMinor, locale, library.put()));
    return library->GetTypeInfoOfGuid(DIID__IChNotifyEvents, info);
  }
};

}  // namespace

AgentBinding& ProductionAgentBinding() {
  static RegisteredAgent binding;
  return binding;
}

}  // namespace rlu
