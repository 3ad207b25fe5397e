#include "CommandLine.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "ChannelSetting.h"

namespace rlsvc {
namespace {

struct Command {
  const char* name;
  size_t fewest;
  size_t most;
  bool needsProduct;
  bool updateOptions;  // --install and --timeout
};

constexpr size_t kAny = SIZE_MAX;

constexpr Command kCommands[] = {
    {"products", 0, 0, false, false}, {"describe", 0, 0, false, false},
    {"channels", 0, 0, true, false},  {"show", 1, 1, true, false},
    {"set", 3, 3, true, false},       {"status", 0, 0, true, false},
    {"update", 1, kAny, true, true},  {"install", 0, 0, true, false},
    {"cancel", 0, 0, true, false},    {"reset", 1, 1, true, false},
    {"lock", 1, 1, true, false},
};

// The configuration store names products 6 to 40; a flavor is a registry key name of at most 31
// characters, and the application folder fits a 260-byte path.
constexpr long kFirstVersion = 6;
constexpr long kLastVersion = 40;
constexpr size_t kLongestFlavor = 31;
constexpr size_t kLongestPath = 259;
// How long `lock` holds its lock unless told otherwise.
constexpr unsigned long kLockSeconds = 3600;

const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

bool IsHelp(std::string_view word) {
  return word == "--help" || word == "-h" || word == "/?" || word == "-?" || word == "help";
}

// A whole decimal number within [low, high].
bool ParseNumber(const std::string& text, long low, long high, long* value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  const long number = std::strtol(text.c_str(), nullptr, 10);
  if (number < low || number > high) return false;
  *value = number;
  return true;
}

bool CheckVersion(const std::string& text, long* version, std::string* error) {
  if (ParseNumber(text, kFirstVersion, kLastVersion, version)) return true;
  *error = "the version must be a number from 6 to 40, not \"" + text + "\"";
  return false;
}

bool CheckFlavor(const std::string& text, std::string* error) {
  if (!text.empty() && text.size() <= kLongestFlavor &&
      text.find_first_of("\\/") == std::string::npos) {
    return true;
  }
  *error = "the flavor must be 1 to 31 characters without slashes, not \"" + text + "\"";
  return false;
}

struct Seen {
  bool version = false, flavor = false, product = false, timeout = false;
};

}  // namespace

const char kUsage[] =
    "rlsvc: the update channels of an installed Ravenledge product, from the command line.\n"
    "\n"
    "usage: rlsvc <command> [options] [arguments]\n"
    "\n"
    "commands:\n"
    "  products                      the installations found in the registry\n"
    "  describe                      what the service manager's type library says\n"
    "  channels                      every channel with all its settings\n"
    "  show CHANNEL                  one channel with all its settings\n"
    "  set CHANNEL SETTING VALUE     change one setting of a channel; SETTING is one of\n"
    "                                active, hidden, foreground, background, always-update\n"
    "                                (VALUE 0/1, true/false, yes/no), display-name,\n"
    "                                html-description (a full path or URL)\n"
    "  status                        the update agent's status and version\n"
    "  update CHANNEL...             update the channels, showing the progress as it comes\n"
    "  install                       install what is pending\n"
    "  cancel                        cancel the running update\n"
    "  reset CHANNEL                 reset a channel in the update agent\n"
    "  lock CHANNEL                  hold the lock on the channel's download folder until\n"
    "                                Ctrl+C or --timeout (default 3600 s); the lock goes\n"
    "                                when rlsvc ends\n"
    "\n"
    "the product (every command but products and describe):\n"
    "  --product VERSION/FLAVOR      an installation as `rlsvc products` lists it\n"
    "  --version N --flavor F --app PATH\n"
    "                                the product's version, flavor and application folder\n"
    "                                (--app may also be given with --product)\n"
    "\n"
    "options:\n"
    "  --json                        one JSON document on stdout (for update one JSON object\n"
    "                                per line per event, then a summary); errors as JSON on\n"
    "                                stderr\n"
    "  --install                     update: install what is pending after a successful run\n"
    "  --timeout SECONDS             update: give up (and cancel the update) after this long,\n"
    "                                default 600; lock: release the lock after this long\n"
    "  -h, --help, /?                this text\n"
    "\n"
    "Ctrl+C during update cancels the update and waits for the update agent to stop.\n"
    "\n"
    "exit codes:\n"
    "  0  success\n"
    "  1  the operation failed (its HRESULT is printed)\n"
    "  2  usage error: nothing was changed\n"
    "  3  the product was not found (the registry key and data path looked at are named)\n"
    "  4  busy: another update runs or another service manager holds the update lock\n"
    "     (0x8004F100, 0x8004F101, 0x8004F103)\n"
    "  5  cancelled with Ctrl+C\n";

bool ParseBoolean(const std::string& text, bool* value) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "1" || lower == "true" || lower == "yes") {
    *value = true;
    return true;
  }
  if (lower == "0" || lower == "false" || lower == "no") {
    *value = false;
    return true;
  }
  return false;
}

bool ParseCommandLine(const std::vector<std::string>& words, Options* options, std::string* error) {
  Seen seen;
  std::vector<std::string> positional;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (IsHelp(word) && (word != "help" || positional.empty())) {
      options->help = true;
      continue;
    }
    if (word == "--json") {
      options->json = true;
      continue;
    }
    if (word == "--install") {
      options->install = true;
      continue;
    }
    const bool takesValue = word == "--version" || word == "--flavor" || word == "--app" ||
                            word == "--product" || word == "--timeout";
    if (takesValue) {
      if (i + 1 >= words.size()) {
        *error = word + " needs a value";
        return false;
      }
      const std::string& value = words[++i];
      bool again = false;
      if (word == "--version") {
        again = std::exchange(seen.version, true);
        if (!again && !CheckVersion(value, &options->version, error)) return false;
      } else if (word == "--flavor") {
        again = std::exchange(seen.flavor, true);
        if (!again && !CheckFlavor(value, error)) return false;
        options->flavor = value;
      } else if (word == "--app") {
        again = options->app.has_value();
        if (value.empty() || value.size() > kLongestPath) {
          *error = "the application folder must be 1 to 259 characters";
          return false;
        }
        options->app = value;
      } else if (word == "--product") {
        again = std::exchange(seen.product, true);
        const size_t slash = value.find('/');
        if (slash == std::string::npos) {
          *error =
              "--product takes VERSION/FLAVOR as `rlsvc products` lists it, not \"" + value + "\"";
          return false;
        }
        if (!again && (!CheckVersion(value.substr(0, slash), &options->version, error) ||
                       !CheckFlavor(value.substr(slash + 1), error))) {
          return false;
        }
        options->flavor = value.substr(slash + 1);
      } else {
        again = std::exchange(seen.timeout, true);
        long seconds = 0;
        if (!ParseNumber(value, 1, 86400, &seconds)) {
          *error = "--timeout takes a number of seconds from 1 to 86400, not \"" + value + "\"";
          return false;
        }
        options->timeoutSeconds = static_cast<unsigned long>(seconds);
      }
      if (again) {
        *error = word + " is given twice";
        return false;
      }
      continue;
    }
    if (word.size() > 1 && word[0] == '-') {
      *error = "unknown option " + word;
      return false;
    }
    positional.push_back(word);
  }
  if (options->help) return true;
  if (positional.empty()) {
    *error = "no command given";
    return false;
  }
  options->command = positional.front();
  options->arguments.assign(positional.begin() + 1, positional.end());
  const Command* command = FindCommand(options->command);
  if (!command) {
    *error = "unknown command \"" + options->command + "\"";
    return false;
  }
  const size_t count = options->arguments.size();
  if (count < command->fewest || count > command->most) {
    *error = options->command + ": wrong number of arguments";
    return false;
  }
  const bool lock = options->command == "lock";
  if ((!command->updateOptions && options->install) ||
      (!command->updateOptions && !lock && seen.timeout)) {
    *error = "--install belongs to update, --timeout to update and lock";
    return false;
  }
  if (lock && !seen.timeout) options->timeoutSeconds = kLockSeconds;
  if (!command->needsProduct) {
    if (seen.product || seen.version || seen.flavor || options->app) {
      *error = options->command + " takes no product";
      return false;
    }
    return true;
  }
  if (seen.product && (seen.version || seen.flavor)) {
    *error = "name the product either with --product or with --version and --flavor";
    return false;
  }
  if (!seen.product && !(seen.version && seen.flavor && options->app)) {
    *error = "name the product with --product VERSION/FLAVOR or --version, --flavor and --app";
    return false;
  }
  options->productNamed = true;
  if (options->command == "set") {
    const ChannelSetting* setting = FindChannelSetting(options->arguments[1]);
    if (!setting) {
      *error = "unknown setting \"" + options->arguments[1] +
               "\" (settings: " + ChannelSettingNames() + ")";
      return false;
    }
    if (!CheckSettingValue(*setting, options->arguments[2], error)) return false;
  }
  const size_t channels = options->command == "set" ? 1 : options->arguments.size();
  for (size_t i = 0; i < channels; ++i) {
    if (options->arguments[i].empty()) {
      *error = "a channel name cannot be empty";
      return false;
    }
  }
  return true;
}

}  // namespace rlsvc
