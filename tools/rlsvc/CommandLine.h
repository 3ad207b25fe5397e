// The command line of rlsvc: one sub-command, the product it works on, and its arguments, all
// checked before anything is opened or changed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rlsvc {

struct Options {
  std::string command;
  std::vector<std::string> arguments;
  bool help = false;
  bool json = false;
  // The product: --version/--flavor/--app, or --product VERSION/FLAVOR found in the registry.
  long version = 0;
  std::string flavor;
  std::optional<std::string> app;
  bool productNamed = false;
  // update
  bool install = false;
  unsigned long timeoutSeconds = 600;
};

// Fills `options`; false with the reason in `error` for a command line that is not valid.
bool ParseCommandLine(const std::vector<std::string>& words, Options* options, std::string* error);

// A boolean as users write it: 0/1, true/false, yes/no, in any case.
bool ParseBoolean(const std::string& text, bool* value);

// The help text, with the exit codes.
extern const char kUsage[];

}  // namespace rlsvc
