// What every command to the update agent does before it commands: a look at the agent's status
// block, bringing up an agent whose process has gone, and waiting out a run that must end first.
#include <cstring>

#include "coordination/RLUpdateGlobalStatus.h"
#include "servicemanager/AgentControl.h"
#include "servicemanager/CServiceManager.h"

namespace {

constexpr DWORD kPollMs = 1000;
constexpr int kMostMisses = 31;

}  // namespace

int CServiceManager::ReadAgentStatus(rlu::GlobalStatusBlock* block) noexcept {
  rlu::RLUpdateGlobalStatus status(m_dependencies.statusNames);
  block->size = rlu::kStatusBlockSize;
  return status.Read(block);
}

HRESULT CServiceManager::EnsureAgent() noexcept {
  if (m_agent) return S_OK;
  return m_dependencies.agent.CreateAgent(m_agent.put());
}

HRESULT CServiceManager::RequireAgent() noexcept {
  const HRESULT created = EnsureAgent();
  if (m_agent) return S_OK;
  return FAILED(created) ? created : E_FAIL;
}

void CServiceManager::DropAgent() noexcept {
  // The notification source lives in the agent's process too: sinks left advised on it would
  // never hear the next agent. Unadvising a process that has gone fails, and changes nothing.
  GoodbyKiss();
  m_agent = nullptr;
}

HRESULT CServiceManager::WaitForIdle(HRESULT timeout) noexcept {
  for (int miss = 0; miss < kMostMisses; ++miss) {
    m_dependencies.clock.Wait(kPollMs);
    rlu::GlobalStatusBlock block;
    if (ReadAgentStatus(&block) == rlu::RLUpdateGlobalStatus::kDone &&
        block.updateState == rlu::agent_control::kStateIdle) {
      return S_OK;
    }
  }
  return timeout;
}

HRESULT CServiceManager::PrepareAgent() noexcept {
  using namespace rlu::agent_control;
  rlu::GlobalStatusBlock block;
  int read = ReadAgentStatus(&block);
  if (read == rlu::RLUpdateGlobalStatus::kNoAgent) {
    // No status means no agent process: an agent object we hold is a proxy to a process that has
    // gone when its window has gone too.
    const bool window = m_dependencies.agentWindow.Find(kAgentWindow, kAgentWindow) != nullptr;
    const bool hadAgent = static_cast<bool>(m_agent);
    if (hadAgent && !window) DropAgent();
    if (!hadAgent || !window) EnsureAgent();
    if (!m_agent) return E_FAIL;
    read = ReadAgentStatus(&block);
  }
  if (read != rlu::RLUpdateGlobalStatus::kDone) return E_FAIL;
  if (block.updateState == kStateBusy) return kRefusedBusy;
  if (block.updateMode == kModeUpdating) return kRefusedUpdating;
  if (block.updateMode == kModeCancellable) {
    const HRESULT created = EnsureAgent();
    if (!m_agent) return FAILED(created) ? created : S_OK;
    const HRESULT cancelled =
        m_agent->AgentCancelUpdates(m_version, m_flavor.get(), m_appPath.get(), 0);
    if (cancelled != S_OK) return cancelled;
    return WaitForIdle(kCancelledNotIdle);
  }
  if (block.updateMode == kModeIdle && block.updateState == kStateFinishing) {
    return WaitForIdle(kRefusedUpdating);
  }
  return S_OK;
}
