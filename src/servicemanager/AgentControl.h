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

}  // namespace rlu::agent_control
