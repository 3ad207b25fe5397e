// Calls to the agent main object that outlive a dead agent: see CServiceManager::CallAgent.
#pragma once

#include "com/HResult.h"
#include "servicemanager/AgentControl.h"
#include "servicemanager/CServiceManager.h"

template <typename Call>
HRESULT CServiceManager::CallAgent(Call&& call) noexcept {
  for (int attempt = 0;; ++attempt) {
    RLU_RETURN_IF_FAILED(RequireAgent());
    const rlu::ComPtr<IRLDAgent> agent = Agent();
    // Dropped by another thread since: that thread's next look brings the next one.
    if (!agent) return E_FAIL;
    const HRESULT answer = call(*agent.get());
    if (attempt > 0 || !rlu::agent_control::IsAgentGone(answer)) return answer;
    // The process behind the proxy has gone; a successor may already run (its class object is
    // registered again). The next round creates the agent anew, which connects to it.
    DropAgent();
  }
}
