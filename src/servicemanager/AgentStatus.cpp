// What the update agent publishes about the machine-wide update, read without the service-manager
// mutex: the status block has a lock of its own.
#include "com/AnsiText.h"
#include "com/ComGuard.h"
#include "coordination/RLUpdateGlobalStatus.h"
#include "servicemanager/CServiceManager.h"

namespace {

// These three repeat values from rlu::agent_control, so a change to the agent's modes or states
// has to be made in both places.
constexpr std::uint32_t kModeUpdating = 1;
constexpr std::uint32_t kStateBusy = 3;
constexpr std::uint32_t kStateFinishing = 5;

}  // namespace

// Still answers S_OK with 0 when the status block cannot be read, so a caller cannot tell an idle
// agent from an absent one here. Mode 1 counts as busy in any state, and states 3 and 5 count in
// any mode; mode 2 with state 1 gives 0.
STDMETHODIMP CServiceManager::UpdateNowBusy(long* busy) noexcept {
  if (!busy) return E_POINTER;
  *busy = 0;
  return rlu::ComGuard([&] {
    rlu::RLUpdateGlobalStatus status(m_dependencies.statusNames);
    rlu::GlobalStatusBlock block;
    block.size = rlu::kStatusBlockSize;
    if (status.Read(&block) == rlu::RLUpdateGlobalStatus::kDone &&
        (block.updateMode == kModeUpdating || block.updateState == kStateBusy ||
         block.updateState == kStateFinishing)) {
      *busy = 1;
    }
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::GetAgentStatus(BSTR* AgentVersion, long* RLVersion, BSTR* RLFlavor,
                                             BSTR* channelName, long* UpdateMode,
                                             long* UpdateState) noexcept {
  // Each pointer that was given is cleared before the null check, so even an E_POINTER answer
  // leaves no stale value in the others.
  if (AgentVersion) *AgentVersion = nullptr;
  if (RLVersion) *RLVersion = 0;
  if (RLFlavor) *RLFlavor = nullptr;
  if (channelName) *channelName = nullptr;
  if (UpdateMode) *UpdateMode = 0;
  if (UpdateState) *UpdateState = 0;
  if (!AgentVersion || !RLVersion || !RLFlavor || !channelName || !UpdateMode || !UpdateState) {
    return E_POINTER;
  }
  return rlu::ComGuard([&]() -> HRESULT {
    rlu::RLUpdateGlobalStatus status(m_dependencies.statusNames);
    rlu::GlobalStatusBlock block;
    block.size = rlu::kStatusBlockSize;
    const int read = status.Read(&block);
    if (read != rlu::RLUpdateGlobalStatus::kDone) {
      // The read result goes into the low bits of a failure code: a result of 2 would come back as
      // 0x80040002.
      return static_cast<HRESULT>(0x80040000u | static_cast<unsigned>(read));
    }
    // All three texts are converted before the first output is assigned, so a conversion that
    // throws leaves the outputs null and zero. Once released, the strings belong to the caller.
    rlu::Bstr version = rlu::BstrFromAnsi(block.agentVersion);
    rlu::Bstr flavor = rlu::BstrFromAnsi(block.flavor);
    rlu::Bstr channel = rlu::BstrFromAnsi(block.channel);
    *AgentVersion = version.release();
    *RLFlavor = flavor.release();
    *channelName = channel.release();
    *RLVersion = static_cast<long>(block.productVersion);
    *UpdateMode = static_cast<long>(block.updateMode);
    *UpdateState = static_cast<long>(block.updateState);
    return S_OK;
  });
}
