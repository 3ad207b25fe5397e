// What every command to the update agent does before it commands: a look at the agent's status
// block, bringing up an agent whose process has gone, and waiting out a run that must end first.
#include <cstring>

#include "com/SrwLock.h"
#include "coordination/RLUpdateGlobalStatus.h"
#include "servicemanager/AgentCalls.h"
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

rlu::ComPtr<IRLDAgent> CServiceManager::Agent() const noexcept {
  const rlu::SrwLockGuard lock(m_agentLock, rlu::SrwLockGuard::kShared);
  return m_agent;
}

HRESULT CServiceManager::EnsureAgent() noexcept {
  if (Agent()) return S_OK;
  // Created outside the lock: creation is a call out that lets other calls in.
  rlu::ComPtr<IRLDAgent> created;
  const HRESULT hr = m_dependencies.agent.CreateAgent(created.put());
  if (!created) return hr;
  {
    const rlu::SrwLockGuard lock(m_agentLock, rlu::SrwLockGuard::kExclusive);
    // Another thread's agent that came first is kept; ours goes with `created` after the lock.
    if (!m_agent) m_agent.swap(created);
  }
  return hr;
}

HRESULT CServiceManager::RequireAgent() noexcept {
  const HRESULT created = EnsureAgent();
  if (Agent()) return S_OK;
  return FAILED(created) ? created : E_FAIL;
}

void CServiceManager::DropAgent() noexcept {
  // The notification source lives in the agent's process too: sinks left advised on it would
  // never hear the next agent. Unadvising a process that has gone fails, and changes nothing.
  GoodbyKiss();
  rlu::ComPtr<IRLDAgent> dropped;
  {
    const rlu::SrwLockGuard lock(m_agentLock, rlu::SrwLockGuard::kExclusive);
    dropped.swap(m_agent);
  }
  // Released outside the lock; a call still using the agent holds a reference of its own.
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
    const bool hadAgent = static_cast<bool>(Agent());
    if (hadAgent && !window) DropAgent();
    if (!hadAgent || !window) EnsureAgent();
    if (!Agent()) return E_FAIL;
    read = ReadAgentStatus(&block);
  }
  if (read != rlu::RLUpdateGlobalStatus::kDone) return E_FAIL;
  if (block.updateState == kStateBusy) return kRefusedBusy;
  if (block.updateMode == kModeUpdating) return kRefusedUpdating;
  if (block.updateMode == kModeCancellable) {
    const HRESULT created = EnsureAgent();
    if (!Agent()) return FAILED(created) ? created : S_OK;
    const HRESULT cancelled = CallAgent([&](IRLDAgent& agent) {
      return agent.AgentCancelUpdates(m_version, m_flavor.get(), m_appPath.get(), 0);
    });
    if (cancelled != S_OK) return cancelled;
    return WaitForIdle(kCancelledNotIdle);
  }
  if (block.updateMode == kModeIdle && block.updateState == kStateFinishing) {
    return WaitForIdle(kRefusedUpdating);
  }
  return S_OK;
}
