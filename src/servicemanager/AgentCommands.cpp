// The commands to the update agent. Each one holds the service-manager mutex from start to end,
// so the commands of every service manager of the logon reach the agent one at a time; a command
// started on the same object or thread while one runs is refused at once (CommandAdmission).
//
// Every command lets calls in while it runs: its waits serve the apartment, and so does every
// call to the agent, the internet check's question and the creation of an agent. A client sink
// may release the object's last reference meanwhile, so each command holds a reference of its
// own until it returns, and calls the agent through a reference of its own too.
#include <cstring>
#include <optional>

#include "com/AnsiText.h"
#include "com/ComGuard.h"
#include "com/HResult.h"
#include "com/Handles.h"
#include "coordination/RLUpdateGlobalStatus.h"
#include "servicemanager/AgentCalls.h"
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

// What a command holds from its start to its return, in this order: a reference on the object
// (released last, so the object outlives the mutex and the record of the running command), the
// admission, and the mutex, taken only when the command is admitted.
class CommandScope {
 public:
  CommandScope(IServiceManager2* object, std::atomic<rlu::AgentCommand>& running,
               rlu::AgentCommand command, const rlu::ServiceManagerDependencies& dependencies)
      : keepAlive_(object), admission_(running, command) {
    if (admission_.admitted()) lock_.emplace(dependencies);
  }
  bool held() const noexcept { return lock_ && lock_->held(); }

 private:
  const rlu::ComPtr<IServiceManager2> keepAlive_;
  const rlu::CommandAdmission admission_;
  std::optional<CommandLock> lock_;
};

}  // namespace

STDMETHODIMP CServiceManager::UpdateNow(BSTR channelNames) noexcept {
  const CommandScope scope(this, m_runningCommand, rlu::AgentCommand::kUpdateNow, m_dependencies);
  return rlu::ComGuard([&]() -> HRESULT {
    if (!scope.held()) return kMutexNotAcquired;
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

    if (!HasAgentEvents()) {
      RLU_RETURN_IF_FAILED(ConnectAgentEvents());
    }
    return CallAgent([&](IRLDAgent& agent) -> HRESULT {
      // A successor of a dead agent gets our event sink too before it is commanded.
      if (!HasAgentEvents()) {
        RLU_RETURN_IF_FAILED(ConnectAgentEvents());
      }
      if (m_dependencies.updater.IsTarnToBeForceApplied(m_appPathA)) {
        // The updater's own update goes first; whether the agent takes the reset changes
        // nothing, unless its answer shows the agent gone.
        const rlu::Bstr updater(kUpdaterChannel);
        const HRESULT reset =
            agent.AgentResetChannel(m_version, m_flavor.get(), m_appPath.get(), updater.get());
        if (IsAgentGone(reset)) return reset;
      }
      return agent.AgentUpdateNow(m_version, m_flavor.get(), m_appPath.get(), list.get(), mode);
    });
  });
}

STDMETHODIMP CServiceManager::ResetChannel(BSTR channelName) noexcept {
  const CommandScope scope(this, m_runningCommand, rlu::AgentCommand::kResetChannel,
                           m_dependencies);
  return rlu::ComGuard([&]() -> HRESULT {
    if (!scope.held()) return kMutexNotAcquired;
    const HRESULT prepared = PrepareAgent();
    if (prepared != S_OK) return prepared;
    return CallAgent([&](IRLDAgent& agent) {
      return agent.AgentResetChannel(m_version, m_flavor.get(), m_appPath.get(), channelName);
    });
  });
}

STDMETHODIMP CServiceManager::CancelUpdates() noexcept {
  const CommandScope scope(this, m_runningCommand, rlu::AgentCommand::kCancelUpdates,
                           m_dependencies);
  return rlu::ComGuard([&]() -> HRESULT {
    if (!scope.held()) return kMutexNotAcquired;
    rlu::GlobalStatusBlock block;
    // Without a status nothing runs that could be cancelled.
    if (ReadAgentStatus(&block) != rlu::RLUpdateGlobalStatus::kDone) return S_OK;
    const bool ours = block.productVersion == static_cast<std::uint32_t>(m_version) &&
                      std::strcmp(block.flavor, m_flavorA) == 0;
    if (!ours && block.updateState != kStateIdle && block.updateMode != kModeCancellable) {
      return E_FAIL;
    }
    return CallAgent([&](IRLDAgent& agent) {
      return agent.AgentCancelUpdates(m_version, m_flavor.get(), m_appPath.get(), 0);
    });
  });
}

STDMETHODIMP CServiceManager::ApplicationExit() noexcept {
  const CommandScope scope(this, m_runningCommand, rlu::AgentCommand::kApplicationExit,
                           m_dependencies);
  return rlu::ComGuard([&]() -> HRESULT {
    if (!scope.held()) return kMutexNotAcquired;
    return CommandIdleAgent(&IRLDAgent::AgentApplicationExit, /*pauseForNewAgent=*/true);
  });
}

HRESULT CServiceManager::CommandIdleAgent(HRESULT (IRLDAgent::*command)(long, BSTR, BSTR),
                                          bool pauseForNewAgent) noexcept {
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
  return CallAgent([&](IRLDAgent& agent) {
    return (agent.*command)(m_version, m_flavor.get(), m_appPath.get());
  });
}

STDMETHODIMP CServiceManager::Install() noexcept {
  const CommandScope scope(this, m_runningCommand, rlu::AgentCommand::kInstall, m_dependencies);
  return rlu::ComGuard([&]() -> HRESULT {
    if (!scope.held()) return kMutexNotAcquired;
    return CommandIdleAgent(&IRLDAgent::AgentInstall, /*pauseForNewAgent=*/false);
  });
}

STDMETHODIMP CServiceManager::InstallOfflineChannel() noexcept {
  const CommandScope scope(this, m_runningCommand, rlu::AgentCommand::kInstallOfflineChannel,
                           m_dependencies);
  return rlu::ComGuard([&]() -> HRESULT {
    if (!scope.held()) return kMutexNotAcquired;
    return CommandIdleAgent(&IRLDAgent::AgentInstallOfflineChannel, /*pauseForNewAgent=*/false);
  });
}
