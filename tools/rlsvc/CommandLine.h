// The command line of rlsvc: one sub-command, the product it works on, and its arguments, all
// checked before anything is opened or changed. Command and option names go without case,
// `--option=value`, `/option` and `--` work as in other tools.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rlsvc {

struct Command;

struct Options {
  const Command* command = nullptr;
  std::vector<std::string> arguments;
  // --help, -h, /? or `help [COMMAND]`: the help of `command`, or the whole page without one.
  bool help = false;
  // `rlsvc --version`: the tool's own version.
  bool toolVersion = false;
  bool json = false;
  // The product: --version/--flavor/--app, or --product VERSION/FLAVOR found in the registry.
  long version = 0;
  std::string flavor;
  std::optional<std::string> app;
  // update
  bool install = false;
  unsigned long timeoutSeconds = 600;
};

// Fills `options`; false with the reason in `error` for a command line that is not valid (then
// `options->command` is the command the line named, where it named one).
bool ParseCommandLine(const std::vector<std::string>& words, Options* options, std::string* error);

// Whether --json (or /json) is on the command line, for reporting a bad one.
bool AsksForJson(const std::vector<std::string>& words);

// A boolean as users write it: 0/1, true/false, yes/no, in any case.
bool ParseBoolean(const std::string& text, bool* value);

// The whole help page, with the exit codes; and the page of one command.
std::string UsageText();
std::string CommandHelp(const Command& command);
// "usage: rlsvc set CHANNEL SETTING VALUE PRODUCT [--json]", for usage errors.
std::string Synopsis(const Command& command);

}  // namespace rlsvc
