// The "$..." placeholders of a scenario, filled in from the arguments of the command being
// played: $version, $mode (numbers), $flavor, $appPath, $channel (texts); $$ stands for $.
#pragma once

#include <string>

namespace rld {

struct CommandArguments {
  long version = 0;
  std::string flavor;
  std::string appPath;
  std::string channel;  // the channel list of AgentUpdateNow, the channel of AgentResetChannel
  long mode = 0;        // the mode of AgentUpdateNow, the last argument of AgentCancelUpdates
};

// False, with the reason, for a "$" that starts no known placeholder.
bool CheckPlaceholders(const std::string& text, std::string* problem);
bool IsNumericPlaceholder(const std::string& text);
std::string FillPlaceholders(const std::string& text, const CommandArguments& args);
// A number field: a number as written, or $version / $mode.
long FillNumber(const std::string& text, const CommandArguments& args);

}  // namespace rld
