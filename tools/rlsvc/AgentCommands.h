// `rlsvc status`, `install`, `cancel` and `reset`: the update agent through the service manager.
#pragma once

#include <string>

#include "Output.h"
#include "Product.h"

namespace rlsvc {

int ShowStatus(const OpenProduct& product, const Output& output);
int InstallPending(const OpenProduct& product, const Output& output);
int CancelUpdates(const OpenProduct& product, const Output& output);
int ResetChannel(const OpenProduct& product, const Output& output, const std::string& channel);

// The agent's status block as JSON; null while no agent publishes one.
Json AgentStatusJson(IServiceManager* manager);

}  // namespace rlsvc
