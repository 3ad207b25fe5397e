// The commands of rlsvc: one table gives each its name, what it takes, its help and the function
// that carries it out, so that the parser, the help and the dispatch cannot disagree.
#pragma once

#include <cstddef>
#include <string_view>

#include "Output.h"

namespace rlsvc {

struct Options;
struct OpenProduct;

struct Command {
  const char* name;
  size_t fewestArguments;
  size_t mostArguments;
  bool needsProduct;
  bool takesInstall;     // --install
  bool takesTimeout;     // --timeout
  const char* synopsis;  // the arguments after the command name
  const char* summary;   // one line for the command list
  const char* details;   // the rest of `rlsvc help COMMAND`; may be empty
  // Exactly one of them is set: a command that works on an opened product, or one that does not.
  int (*runOnProduct)(OpenProduct& product, const Options& options, const Output& output);
  int (*run)(const Options& options, const Output& output);
};

inline constexpr size_t kAnyNumber = static_cast<size_t>(-1);

// Every command, in the order the help lists them.
extern const Command kCommands[];
extern const size_t kCommandCount;

// The command of that name, in any case; null for none.
const Command* FindCommand(std::string_view name);

}  // namespace rlsvc
