// The commands to the update agent. Each one holds the service-manager mutex from start to end,
// so the commands of every service manager of the logon reach the agent one at a time.
#include <cstring>

#include "com/AnsiText.h"
#include "com/ComGuard.h"
#include "com/HResult.h"
#include "com/Handles.h"
#include "coordination/RLUpdateGlobalStatus.h"
#include "servicemanager/AgentControl.h"
#include "servicemanager/CServiceManager.h"
#include "servicemanager/ImportRequest.h"
#include "servicemanager/ServiceManagerMutex.h"

using namespace rlu::agent_control;

namespace {

constexpr std::size_t kMostListLength = 259;
constexpr wchar_t kUpdaterChannel[] = L"Tarn0";

// The service-manager mutex for a command. An abandoned one is handed over and released again by
// the guard: whoever left it may have left the agent half commanded, so nothing goes ahead.
class CommandLock {
 public:
  CommandLock(const rlu::ServiceManagerDependencies& dependencies) noexcept
      : guard_(rlu::service_manager_mutex::Handle(), dependencies.mutexWaitMs) {}
  bool held() const noexcept { return guard_.owned() && !guard_.abandoned(); }

 private:
  rlu::MutexGuard guard_;
};

}  // namespace

STDMETHODIMP CServiceManager::UpdateNow(BSTR channelNames) noexcept {
  return rlu::ComGuard([&]() -> HRESULT {
    const CommandLock lock(m_dependencies);
    if (!lock.held()) return kMutexNotAcquired;
    const HRESULT prepared = PrepareAgent();
    if (prepared != S_OK) return prepared;

    rlu::Bstr list = rlu::Bstr::CopyOf(channelNames);
    long mode = kOrdinaryRequest;
    std::optional<std::string> importList;
    if (list.length() != 0)
      importList = rlu::WithoutImportCommand(rlu::AnsiFromBstr(list.get()).str());
    if (importList) {
      // Shorter than what came in, but the agent takes no more than a path's worth.
      if (importList->size() > kMostListLength) return E_INVALIDARG;
      list = rlu::BstrFromAnsi(*importList);
      mode = kFileImportRequest;
    } else {
      const long status = m_dependencies.internetCheck.Run(*this);
      if (status != 0)
        return static_cast<HRESULT>(kInternetRefused | static_cast<unsigned>(status));
    }

    if (!m_notifySource) {
      const HRESULT connected = ConnectAgentEvents();
      if (FAILED(connected)) return connected;
    }
    RLU_RETURN_IF_FAILED(RequireAgent());
    if (m_dependencies.updater.IsTarnToBeForceApplied(m_appPathA)) {
      // The updater's own update goes first; whether the agent takes the reset changes nothing.
      const rlu::Bstr updater(kUpdaterChannel);
      m_agent->AgentResetChannel(m_version, m_flavor.get(), m_appPath.get(), updater.get());
    }
    return m_agent->AgentUpdateNow(m_version, m_flavor.get(), m_appPath.get(), list.get(), mode);
  });
}

STDMETHODIMP CServiceManager::ResetChannel(BSTR channelName) noexcept {
  return rlu::ComGuard([&]() -> HRESULT {
    const CommandLock lock(m_dependencies);
    if (!lock.held()) return kMutexNotAcquired;
    const HRESULT prepared = PrepareAgent();
    if (prepared != S_OK) return prepared;
    RLU_RETURN_IF_FAILED(RequireAgent());
    return m_agent->AgentResetChannel(m_version, m_flavor.get(), m_appPath.get(), channelName);
  });
}

STDMETHODIMP CServiceManager::CancelUpdates() noexcept {
  return rlu::ComGuard([&]() -> HRESULT {
    const CommandLock lock(m_dependencies);
    if (!lock.held()) return kMutexNotAcquired;
    rlu::GlobalStatusBlock block;
    // Without a status nothing runs that could be cancelled.
    if (ReadAgentStatus(&block) != rlu::RLUpdateGlobalStatus::kDone) return S_OK;
    const bool ours = block.productVersion == static_cast<std::uint32_t>(m_version) &&
                      std::strcmp(block.flavor, m_flavorA) == 0;
    if (!ours && block.updateState != kStateIdle && block.updateMode != kModeCancellable) {
      return E_FAIL;
    }
    RLU_RETURN_IF_FAILED(RequireAgent());
    return m_agent->AgentCancelUpdates(m_version, m_flavor.get(), m_appPath.get(), 0);
  });
}

STDMETHODIMP CServiceManager::ApplicationExit() noexcept {
  return rlu::ComGuard([&] {
    return CommandIdleAgent(&IRLDAgent::AgentApplicationExit, /*pauseForNewAgent=*/true);
  });
}

HRESULT CServiceManager::CommandIdleAgent(HRESULT (IRLDAgent::*command)(long, BSTR, BSTR),
                                          bool pauseForNewAgent) noexcept {
  const CommandLock lock(m_dependencies);
  if (!lock.held()) return kMutexNotAcquired;
  rlu::GlobalStatusBlock block;
  int read = ReadAgentStatus(&block);
  if (read == rlu::RLUpdateGlobalStatus::kNoAgent) {
    // Without an agent there is no status to look at: whatever the creation answered, the
    // command fails as a whole.
    if (FAILED(RequireAgent())) return E_FAIL;
    // ApplicationExit gives a freshly started agent a moment to put its status block up;
    // the installs read again at once.
    if (pauseForNewAgent) m_dependencies.clock.Wait(1000);
    read = ReadAgentStatus(&block);
  }
  if (read != rlu::RLUpdateGlobalStatus::kDone || block.updateState > kStateIdle) return E_FAIL;
  RLU_RETURN_IF_FAILED(RequireAgent());
  return (m_agent.get()->*command)(m_version, m_flavor.get(), m_appPath.get());
}

STDMETHODIMP CServiceManager::Install() noexcept {
  return rlu::ComGuard(
      [&] { return CommandIdleAgent(&IRLDAgent::AgentInstall, /*pauseForNewAgent=*/false); });
}

STDMETHODIMP CServiceManager::InstallOfflineChannel() noexcept {
  return rlu::ComGuard([&] {
    return CommandIdleAgent(&IRLDAgent::AgentInstallOfflineChannel, /*pauseForNewAgent=*/false);
  });
}
