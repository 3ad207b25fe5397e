/*
 * Turns the words of the command line into a checked Options and builds the help texts, both from
 * the kCommands table. ParseCommandLine finds the command word itself and answers requests for
 * help before CLI11 sees anything. Otherwise it gives the parser one sub-command per table row,
 * each filling its own Given, and adds the words after `--` by hand. TakeGiven then checks the
 * Given of the chosen command and copies it into the Options, so values are judged there and not
 * in the parser.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "ChannelSetting.h"
#include "Commands.h"

namespace rlsvc {
namespace {

// The configuration store names products 6 to 40; a flavor is a registry key name of at most 31
// characters, and the application folder fits a 260-byte path.
constexpr long kFirstVersion = 6;
constexpr long kLastVersion = 40;
constexpr size_t kLongestFlavor = 31;
constexpr size_t kLongestPath = 259;
// How long `lock` holds its lock unless told otherwise.
constexpr unsigned long kLockSeconds = 3600;

std::string Lower(std::string_view text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Needed because the parser's own help flags are switched off: ParseCommandLine looks for these
// words before it parses.
bool IsHelpOption(std::string_view word) {
  const std::string lower = Lower(word);
  return lower == "--help" || lower == "-h" || lower == "/?" || lower == "-?" || lower == "/help" ||
         lower == "/h";
}

// A lone dash or slash counts as an ordinary word.
bool IsOption(std::string_view word) {
  return word.size() > 1 && (word[0] == '-' || word[0] == '/');
}

// A whole decimal number within [low, high].
bool ParseNumber(const std::string& text, long low, long high, long* value) {
  // Nine digits at most keep the number below 1,000,000,000, which fits a 32-bit long, so strtol
  // cannot overflow.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    // Refuses the signs and leading white space that strtol would accept.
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

// Slashes are refused here for both ways of naming a product: "--product 7/a/b" is split at its
// first slash and leaves the flavor "a/b", which fails.
bool CheckFlavor(const std::string& text, std::string* error) {
  if (!text.empty() && text.size() <= kLongestFlavor &&
      text.find_first_of("\\/") == std::string::npos) {
    return true;
  }
  *error = "the flavor must be 1 to 31 characters without slashes, not \"" + text + "\"";
  return false;
}

// What the parser collects for one command, as given.
struct Given {
  // The parser is bound to these fields by reference and writes into them while it parses, so a
  // Given must not move between AddCommand and the end of the parse.
  std::vector<std::string> arguments;
  bool json = false, install = false;
  std::string version, flavor, app, product, timeout;
  // An option the command does not declare stays null here, which Seen takes as not given.
  CLI::Option *versionOption = nullptr, *flavorOption = nullptr, *appOption = nullptr,
              *productOption = nullptr, *timeoutOption = nullptr;
};

// Goes by the count and not by the text, so that an option given with an empty value still reaches
// its check.
bool Seen(const CLI::Option* option) { return option && option->count() > 0; }

void AddCommand(CLI::App& app, const Command& command, Given& given) {
  CLI::App* sub = app.add_subcommand(command.name, command.summary);
  // Called without a name, this removes the parser's built-in help flag.
  sub->set_help_flag();
  // Takes any number of words; TakeGiven compares the count with the command's limits.
  sub->add_option("arguments", given.arguments);
  sub->add_flag("--json", given.json);
  // Here --version takes a value, the product's version. Before the command it is a flag that asks
  // for the tool's own version.
  if (command.needsProduct) {
    given.productOption = sub->add_option("--product", given.product);
    given.versionOption = sub->add_option("--version", given.version);
    given.flavorOption = sub->add_option("--flavor", given.flavor);
    given.appOption = sub->add_option("--app", given.app);
  }
  // Where the command does not take --install or --timeout, the option is not declared and the
  // parser reports it as an error.
  if (command.takesInstall) sub->add_flag("--install", given.install);
  if (command.takesTimeout) given.timeoutOption = sub->add_option("--timeout", given.timeout);
}

// Checks what was given for the command and fills `options` from it.
bool TakeGiven(const Command& command, Given& given, Options* options, std::string* error) {
  options->arguments = std::move(given.arguments);
  // --json may stand before the command, where it went straight into `options`, or after it, where
  // it went into `given`.
  options->json = options->json || given.json;
  options->install = given.install;
  const size_t count = options->arguments.size();
  // Comes before the checks further down that index the arguments: `set` has exactly three once
  // this has passed.
  if (count < command.fewestArguments || count > command.mostArguments) {
    *error = std::string(command.name) + ": " +
             (count < command.fewestArguments ? "too few arguments" : "too many arguments");
    return false;
  }
  if (Seen(given.timeoutOption)) {
    long seconds = 0;
    if (!ParseNumber(given.timeout, 1, 86400, &seconds)) {
      *error = "--timeout takes a number of seconds from 1 to 86400, not \"" + given.timeout + "\"";
      return false;
    }
    options->timeoutSeconds = static_cast<unsigned long>(seconds);
  } else if (std::string_view(command.name) == "lock") {
    // Without --timeout, `lock` gets 3600 seconds in place of the 600 that Options starts with.
    options->timeoutSeconds = kLockSeconds;
  }
  // `products` and `describe` end here; what follows concerns the product and its channels.
  if (!command.needsProduct) return true;
  const bool product = Seen(given.productOption);
  const bool version = Seen(given.versionOption);
  const bool flavor = Seen(given.flavorOption);
  if (product && (version || flavor)) {
    *error = "name the product either with --product or with --version and --flavor";
    return false;
  }
  // Without --product all three of --version, --flavor and --app are required, since there is no
  // registry entry to take the folder from.
  if (!product && !(version && flavor && Seen(given.appOption))) {
    *error = "name the product with --product VERSION/FLAVOR or --version, --flavor and --app";
    return false;
  }
  if (product) {
    // Splits at the first slash: "7/Pro" gives version 7 and flavor "Pro".
    const size_t slash = given.product.find('/');
    if (slash == std::string::npos) {
      *error = "--product takes VERSION/FLAVOR as `rlsvc products` lists it, not \"" +
               given.product + "\"";
      return false;
    }
    if (!CheckVersion(given.product.substr(0, slash), &options->version, error)) return false;
    options->flavor = given.product.substr(slash + 1);
  } else {
    if (!CheckVersion(given.version, &options->version, error)) return false;
    options->flavor = given.flavor;
  }
  if (!CheckFlavor(options->flavor, error)) return false;
  // With --product the folder is optional, and `app` then stays unset, which is distinct from an
  // empty folder: that one is refused.
  if (Seen(given.appOption)) {
    if (given.app.empty() || given.app.size() > kLongestPath) {
      *error = "the application folder must be 1 to 259 characters";
      return false;
    }
    options->app = given.app;
  }
  // Setting and value are checked already here, so that a mistake in them is a usage error found
  // before a product is opened.
  if (std::string_view(command.name) == "set") {
    const ChannelSetting* setting = FindChannelSetting(options->arguments[1]);
    if (!setting) {
      *error = "unknown setting \"" + options->arguments[1] +
               "\" (settings: " + ChannelSettingNames() + ")";
      return false;
    }
    if (!CheckSettingValue(*setting, options->arguments[2], error)) return false;
  }
  // For `set` only the first argument is a channel, the others being setting and value; for other
  // commands each argument is one. "set tax active 1" checks 1 name, "update tax news" checks 2.
  const size_t channels = std::string_view(command.name) == "set" ? 1 : count;
  for (size_t i = 0; i < channels; ++i) {
    if (options->arguments[i].empty()) {
      *error = "a channel name cannot be empty";
      return false;
    }
  }
  return true;
}

// The first word that is not an option, before any `--`; null for none.
const std::string* FirstWord(const std::vector<std::string>& words) {
  // Skipping options is enough to find the command, because the two options allowed before it,
  // --version and --json, are flags without a value word. The pointer leads into `words` and is
  // good as long as that vector is unchanged.
  for (const std::string& word : words) {
    if (word == "--") return nullptr;
    if (!IsOption(word)) return &word;
  }
  return nullptr;
}

constexpr char kProductHelp[] =
    "the product (every command but products and describe):\n"
    "  --product VERSION/FLAVOR      an installation as `rlsvc products` lists it; the\n"
    "                                application folder is the registry's unless --app names it\n"
    "  --version N --flavor F --app PATH\n"
    "                                the product's version, flavor and application folder\n"
    "\n"
    "Opening a product brings its channel file in line with its service guide (the first\n"
    "start creates it). Usage errors, unknown channels included, are found before that.\n";

constexpr char kExitCodes[] =
    "exit codes:\n"
    "  0  success\n"
    "  1  the operation failed (its HRESULT is printed), or the output could not be written\n"
    "  2  usage error: nothing was opened or changed\n"
    "  3  the product was not found (the registry key and data path looked at are named)\n"
    "  4  busy: another update runs or another service manager holds the update lock\n"
    "     (0x8004F100, 0x8004F101, 0x8004F103)\n"
    "  5  cancelled with Ctrl+C\n"
    "  6  ended by a second Ctrl+C without waiting for the update agent\n";

}  // namespace

// Builds the line from the command's table row, so it shows just the options AddCommand declares.
// For `lock` that is CHANNEL, the product, [--timeout SECONDS] and [--json].
std::string Synopsis(const Command& command) {
  std::string synopsis = std::string("usage: rlsvc ") + command.name;
  if (*command.synopsis) synopsis += std::string(" ") + command.synopsis;
  if (command.needsProduct)
    synopsis += " (--product VERSION/FLAVOR | --version N --flavor F --app PATH)";
  if (command.takesInstall) synopsis += " [--install]";
  if (command.takesTimeout) synopsis += " [--timeout SECONDS]";
  return synopsis + " [--json]";
}

std::string UsageText() {
  std::string text =
      "rlsvc: the update channels of an installed Ravenledge product, from the command line.\n"
      "\n"
      "usage: rlsvc COMMAND [options] [arguments]\n"
      "       rlsvc help COMMAND     the help of one command (or rlsvc COMMAND --help)\n"
      "       rlsvc --version        the version of rlsvc\n"
      "\n"
      "commands:\n";
  for (size_t i = 0; i < kCommandCount; ++i) {
    const Command& command = kCommands[i];
    std::string left = std::string("  ") + command.name + " " + command.synopsis;
    // Pads to column 32 so that the summaries line up: the 27 characters of "  set CHANNEL SETTING
    // VALUE" get 5 spaces. A longer left side still gets one space.
    left.resize(std::max<size_t>(left.size() + 1, 32), ' ');
    text += left + command.summary + "\n";
  }
  text +=
      std::string("\n") + kProductHelp +
      "\n"
      "options:\n"
      "  --json                        one JSON document on stdout (for update one JSON object\n"
      "                                per line per event, then a summary); errors as JSON on\n"
      "                                stderr\n"
      "  --install                     update: install what is pending after a run without errors\n"
      "  --timeout SECONDS             update: the whole run, default 600; lock: how long to\n"
      "                                hold the lock, default 3600\n"
      "  -h, --help, /?                this text, or with a command that command's help\n"
      "\n"
      "Commands, options and setting names go without case; options take --name=value and\n"
      "/name forms too, and `--` ends the options (for a value that starts with a dash).\n"
      "\n" +
      kExitCodes;
  return text;
}

// Adds the full stop after the summary, so the summaries in the table go without one; `details`
// brings its own line end.
std::string CommandHelp(const Command& command) {
  std::string text = Synopsis(command) + "\n\n" + command.summary + ".\n";
  if (*command.details) text += std::string("\n") + command.details;
  if (command.needsProduct) text += std::string("\n") + kProductHelp;
  return text + "\n" + kExitCodes;
}

// Works on the raw words, so it can answer when ParseCommandLine has failed and `options->json`
// may not have been set.
bool AsksForJson(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--") break;
    const std::string lower = Lower(word);
    if (lower == "--json" || lower == "/json") return true;
  }
  return false;
}

// Leaves `value` untouched when the text is none of the six words.
bool ParseBoolean(const std::string& text, bool* value) {
  const std::string lower = Lower(text);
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
  const std::string* first = FirstWord(words);
  if (first) options->command = FindCommand(*first);
  // "help" is not in the command table and has to be let through by name. An unknown command is an
  // error even with --help on the line.
  if (first && !options->command && Lower(*first) != "help") {
    *error = "unknown command \"" + *first + "\"";
    return false;
  }
  // Help wins over everything else on the line, as in other tools.
  bool help = first && Lower(*first) == "help";
  for (const std::string& word : words) {
    // Words after `--` are arguments, so a value such as "-h" can be given there without asking
    // for help.
    if (word == "--") break;
    help = help || IsHelpOption(word);
  }
  if (help) {
    options->help = true;
    if (first && Lower(*first) == "help") {
      options->command = nullptr;
      // `help COMMAND`: the word after `help`.
      auto next = std::find_if(std::find(words.begin(), words.end(), *first) + 1, words.end(),
                               [](const std::string& word) { return !IsOption(word); });
      // `help` with no further word leaves the command null, which stands for the whole page.
      if (next != words.end()) {
        options->command = FindCommand(*next);
        if (!options->command) {
          *error = "unknown command \"" + *next + "\"";
          return false;
        }
      }
    }
    return true;
  }

  CLI::App app("rlsvc");
  // These settings come before the options and sub-commands are added, because CLI11 passes them
  // on at the moment of adding; set later, they would miss what is already there.
  app.set_help_flag();
  app.ignore_case();
  app.allow_windows_style_options();
  app.option_defaults()->ignore_case();
  app.add_flag("--version", options->toolVersion);
  app.add_flag("--json", options->json);
  // Sized once and not grown afterwards, as the parser keeps references into its elements. Element
  // i belongs to kCommands[i].
  std::vector<Given> given(kCommandCount);
  for (size_t i = 0; i < kCommandCount; ++i) AddCommand(app, kCommands[i], given[i]);
  // After `--` every word is an argument of the command, whatever it starts with.
  const auto marker = std::find(words.begin(), words.end(), std::string("--"));
  // CLI11 expects a vector of words in reverse order. The words before the marker are taken
  // backwards and the marker itself is left out: "set tax -- -x" gives "tax", "set". Without a
  // marker the whole line is taken.
  std::vector<std::string> reversed(std::make_reverse_iterator(marker), words.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& failure) {
    *error = failure.what();
    return false;
  }
  // `rlsvc --version` is the one valid line without a command and without help.
  if (!options->command) {
    if (options->toolVersion) return true;
    *error = "no command given";
    return false;
  }
  if (options->toolVersion) {
    *error = "--version names the product's version: give it after the command";
    return false;
  }
  // FindCommand returns a pointer into kCommands, so the difference is the row's index and thereby
  // that of its Given.
  const size_t index = static_cast<size_t>(options->command - kCommands);
  // Joined on before TakeGiven counts and checks, so these words follow the same rules: "set tax
  // display-name -- -x" has the three arguments tax, display-name and -x.
  if (marker != words.end())
    given[index].arguments.insert(given[index].arguments.end(), marker + 1, words.end());
  return TakeGiven(*options->command, given[index], options, error);
}

}  // namespace rlsvc
