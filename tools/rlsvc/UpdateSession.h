// `rlsvc update`: one update run as the application carries it out.
#pragma once

#include <string>
#include <vector>

#include "Output.h"
#include "Product.h"

namespace rlsvc {

struct UpdateRequest {
  std::vector<std::string> channels;
  bool install = false;
  unsigned long timeoutSeconds = 600;
};

// Advises an IChannelEvents sink, asks for an update of the channels and serves the apartment
// while the events arrive, until ChannelUpdatesComplete, the timeout or Ctrl+C. A run that
// completed without ChannelError shows what is pending, installs it when asked and tells the agent
// that the application leaves; a run that timed out or was interrupted is cancelled and awaited,
// and nothing is installed after it. Lets go of the service manager and waits for the update agent
// to end.
int Update(OpenProduct& product, const Output& output, const UpdateRequest& request);

}  // namespace rlsvc
