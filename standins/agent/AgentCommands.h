// What the agent main object hands its commands to: the agent process (AgentServer), or a fake
// in a test.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Placeholders.h"

namespace rld {

class AgentCommands {
 public:
  virtual ~AgentCommands() = default;
  // `logged` is every argument as text, in order, for the command log.
  virtual HRESULT Command(const std::string& name, const CommandArguments& args,
                          const std::vector<std::string>& logged) = 0;
  virtual void AgentReleased() noexcept = 0;
};

}  // namespace rld
