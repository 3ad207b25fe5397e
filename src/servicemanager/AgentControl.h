// The values of the update control: the agent's update modes and states as its status block
// gives them, the answers clients test for, and the agent's window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "RLUServiceMgrResults.h"

namespace rlu::agent_control {

constexpr std::uint32_t kModeIdle = 0;
constexpr std::uint32_t kModeUpdating = 1;
constexpr std::uint32_t kModeCancellable = 2;
constexpr std::uint32_t kStateIdle = 1;
constexpr std::uint32_t kStateBusy = 3;
constexpr std::uint32_t kStateFinishing = 5;

// The agent's modes for AgentUpdateNow.
constexpr long kOrdinaryRequest = 1;
constexpr long kFileImportRequest = 3;

constexpr HRESULT kRefusedUpdating = RLU_E_REFUSED_UPDATING;
constexpr HRESULT kRefusedBusy = RLU_E_REFUSED_BUSY;
constexpr HRESULT kCancelledNotIdle = RLU_E_CANCELLED_NOT_IDLE;
constexpr HRESULT kMutexNotAcquired = RLU_E_MUTEX_NOT_ACQUIRED;
// Or-ed with the internet check's status.
constexpr unsigned kInternetRefused = 0x80040000u;

// Event 1 with this code: every update of the run is complete.
constexpr long kUpdatesCompleteCode = 15522;

// Class and title of the window the agent keeps while its process runs.
constexpr char kAgentWindow[] = "RLUpdate";

// The answers of an agent proxy whose process has gone away (ended, or killed).
inline bool IsAgentGone(HRESULT hr) noexcept {
  return hr == RPC_E_DISCONNECTED || hr == CO_E_OBJNOTCONNECTED || hr == RPC_E_SERVER_DIED ||
         hr == RPC_E_SERVER_DIED_DNE || hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) ||
         hr == HRESULT_FROM_WIN32(RPC_S_CALL_FAILED);
}

}  // namespace rlu::agent_control
