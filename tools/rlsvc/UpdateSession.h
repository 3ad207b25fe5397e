// `rlsvc update`: one update run as the application carries it out.
#pragma once

#include <string>
#include <vector>

namespace rlsvc {

// Advises an IChannelEvents sink, asks for an update of the channels, serves the apartment while
// the events arrive until the run is complete (at most 30 s), shows what is pending, installs it,
// says goodbye to the update agent and waits for the agent to end. 0 when every step succeeded.
int Update(const char* version, const char* flavor, const char* appPath,
           const std::vector<std::string>& channels);

}  // namespace rlsvc
