/*
 * Holds the table of commands that drives the parser, the help texts and the choice of what runs.
 * A row joins a name with its argument limits, the options it takes, its help texts and a handler.
 * The handlers are thin: they pick the arguments out of a checked Options and pass them on, and
 * RunProducts alone does its own printing. They rely on ParseCommandLine having applied the row's
 * limits, so limits and handlers must be changed together.
 */
#include "Commands.h"

#include <cstdio>
#include <vector>

#include "AgentCommands.h"
#include "ChannelCommands.h"
#include "CommandLine.h"
#include "SameWithoutCase.h"
#include "Describe.h"
#include "LockCommand.h"
#include "Outcome.h"
#include "Product.h"
#include "UpdateSession.h"

namespace rlsvc {
namespace {

int RunProducts(const Options&, const Output& output) {
  const std::vector<Installation> installations = FindInstallations();
  // JSON is handled first, so that finding nothing gives an empty list there and not the sentence
  // for people. Either way the result is kExitOk.
  if (output.json()) {
    Json list = Json::array();
    for (const Installation& installation : installations) {
      list.push_back(InstallationJson(installation));
    }
    output.Write({{"products", list}});
    return kExitOk;
  }
  if (installations.empty()) {
    Print("no installations under HKEY_LOCAL_MACHINE\\Software\\Brenik\\Ravenledge\n");
  }
  for (const Installation& installation : installations) {
    // Printed in the VERSION/FLAVOR form that --product takes, so a line can be copied into
    // another command.
    Print("%ld/%s\n", installation.version, installation.flavor.c_str());
    // An installation may lack parts: empty paths are passed over and what is missing is listed by
    // name below.
    if (!installation.dataPath.empty()) {
      Print("  data path:    %s\n  channel file: %s\n", installation.dataPath.c_str(),
            installation.channelFile.c_str());
    }
    if (!installation.appPath.empty()) Print("  application:  %s\n", installation.appPath.c_str());
    for (const std::string& missing : installation.missing) {
      Print("  incomplete:   %s\n", missing.c_str());
    }
  }
  return kExitOk;
}

int RunDescribe(const Options&, const Output& output) { return Describe(output); }

int RunChannels(OpenProduct& product, const Options&, const Output& output) {
  return ListChannels(product, output);
}
// Indexes the arguments without a check, as the row of `show` demands exactly one; `reset` and
// `lock` rely on the same limit.
int RunShow(OpenProduct& product, const Options& options, const Output& output) {
  return ShowChannel(product, output, options.arguments[0]);
}
// The order is channel, setting, value, the same that TakeGiven assumes when it checks arguments 1
// and 2.
int RunSet(OpenProduct& product, const Options& options, const Output& output) {
  return SetChannel(product, output, options.arguments[0], options.arguments[1],
                    options.arguments[2]);
}
int RunStatus(OpenProduct& product, const Options&, const Output& output) {
  return ShowStatus(product, output);
}
// Passes the arguments on whole, since each of them is a channel name; at least one is there by
// the row's minimum.
int RunUpdate(OpenProduct& product, const Options& options, const Output& output) {
  return Update(product, output, {options.arguments, options.install, options.timeoutSeconds});
}
int RunInstall(OpenProduct& product, const Options&, const Output& output) {
  return InstallPending(product, output);
}
int RunCancel(OpenProduct& product, const Options&, const Output& output) {
  return CancelUpdates(product, output);
}
int RunReset(OpenProduct& product, const Options& options, const Output& output) {
  return ResetChannel(product, output, options.arguments[0]);
}
// The timeout is how long the lock is held, and TakeGiven has already put in the default for
// `lock`.
int RunLock(OpenProduct& product, const Options& options, const Output& output) {
  return HoldChannelLock(product, output, options.arguments[0], options.timeoutSeconds);
}

}  // namespace

// After the name come the fewest and most arguments, then whether the command needs a product,
// takes --install and takes --timeout. The last two entries are handlers, with and without an open
// product; a row fills the one that fits its product flag and leaves the other null. The help page
// lists the commands in this order. Commands are passed around as pointers into this array, and
// ParseCommandLine computes an index from them.
const Command kCommands[] = {
    {"products", 0, 0, false, false, false, "", "the installations found in the registry",
     "Lists every installation under HKEY_LOCAL_MACHINE\\Software\\Brenik\\Ravenledge, those\n"
     "that are only half installed too, with what they lack.\n",
     nullptr, RunProducts},
    {"describe", 0, 0, false, false, false, "", "what the service manager's type library says", "",
     nullptr, RunDescribe},
    {"channels", 0, 0, true, false, false, "", "every channel with all its settings", "",
     RunChannels, nullptr},
    {"show", 1, 1, true, false, false, "CHANNEL", "one channel with all its settings", "", RunShow,
     nullptr},
    {"set", 3, 3, true, false, false, "CHANNEL SETTING VALUE", "change one setting of a channel",
     "SETTING is one of active, hidden, foreground, background, always-update (VALUE 0/1,\n"
     "true/false, yes/no), display-name, html-description (a full path such as\n"
     "C:\\Docs\\tax.htm or \\\\server\\share\\tax.htm, or an http, https or file URL), in any\n"
     "case; the JSON keys of `show` (alwaysUpdate, displayName, ...) name them too.\n"
     "What is printed is what the channel file holds afterwards, read anew.\n",
     RunSet, nullptr},
    {"status", 0, 0, true, false, false, "", "the update agent's status and version", "", RunStatus,
     nullptr},
    {"update", 1, kAnyNumber, true, true, true, "CHANNEL...",
     "update the channels, showing the progress as it comes",
     "--install installs what is pending after a run without errors. --timeout SECONDS\n"
     "(default 600) bounds the run: the start of the update agent is waited for within it and\n"
     "a run still going then is cancelled. A channel named twice is asked for once.\n"
     "Ctrl+C cancels the update and waits up to 15 s for the agent to stop; a second Ctrl+C\n"
     "ends rlsvc at once (exit code 6).\n",
     RunUpdate, nullptr},
    {"install", 0, 0, true, false, false, "", "install what is pending", "", RunInstall, nullptr},
    {"cancel", 0, 0, true, false, false, "", "cancel the running update", "", RunCancel, nullptr},
    {"reset", 1, 1, true, false, false, "CHANNEL", "reset a channel in the update agent", "",
     RunReset, nullptr},
    {"lock", 1, 1, true, false, true, "CHANNEL", "hold the lock on the channel's download folder",
     "The lock is held until Ctrl+C or --timeout SECONDS (default 3600) and goes when rlsvc\n"
     "ends.\n",
     RunLock, nullptr},
};
// Derived from the rows, so a new one reaches the parser and the help page without a second edit.
const size_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

// Returns the row itself and not a copy, as the caller subtracts kCommands from it. Null means no
// such command, which includes "help".
const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (SameWithoutCase(name, command.name)) return &command;
  }
  return nullptr;
}

}  // namespace rlsvc
