/*
 * Turns scenario text into a Scenario, line by line, stopping at the first error and reporting its
 * line number. Each line is split into tokens. Lines before the first section are settings; a
 * section header then chooses where the following steps go, and a command's section may also set
 * its result and cancel-pending. Parser carries this state from line to line. Numbers and
 * placeholder names are checked here, but placeholders are stored as written, because their values
 * differ per command.
 */
#include "Scenario.h"

#include <cerrno>
#include <cstdlib>
#include <set>

#include "Placeholders.h"

namespace rld {
namespace {

struct Token {
  std::string text;
  // Set when some part of the word was in quotes. It keeps an event argument "5" a text and stops
  // a quoted "[start]" from opening a section.
  bool quoted = false;
};

// Words separated by blanks; "..." keeps blanks (\" and \\ inside), also in the middle of a word
// such as channel="Tarn 0". A # outside quotes at the start of a word ends the line.
bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* problem) {
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] == '#') break;
    Token token;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') {
      if (line[pos] != '"') {
        token.text += line[pos++];
        continue;
      }
      token.quoted = true;
      ++pos;
      for (;;) {
        if (pos >= line.size()) {
          *problem = "a quoted text is not closed";
          return false;
        }
        char c = line[pos++];
        if (c == '"') break;
        // Other backslashes are ordinary characters, so "C:\logs\a.txt" needs no doubling. One
        // right before the closing quote does need it, or that quote becomes part of the text and
        // the word is never closed.
        if (c == '\\' && pos < line.size() && (line[pos] == '"' || line[pos] == '\\')) {
          c = line[pos++];
        }
        token.text += c;
      }
    }
    // A bare "" gets here too and gives a token with empty text, so callers that need a name test
    // for that themselves.
    tokens->push_back(std::move(token));
  }
  return true;
}

// Succeeds only when the whole text is a number no greater than `limit`; otherwise `value` is left
// alone. The base is chosen here and not by strtoull, so "010" is 10 and not octal 8. A leading
// sign is refused because strtoull would accept "-1" and wrap it to a huge value.
bool ParseUnsigned(const std::string& text, unsigned long long limit, unsigned long long* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // strtoull reports overflow through errno but does not clear it on success, so a leftover value
  // would look like a failure.
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
  if (errno != 0 || *end != '\0' || parsed > limit) return false;
  *value = parsed;
  return true;
}

// A 32-bit number: decimal (signed) or 0x hex (the bits as given, so 0x8004F100 works).
bool ParseLong(const std::string& text, long* value) {
  unsigned long long magnitude = 0;
  if (!text.empty() && text[0] == '-') {
    // The limit is one above the largest positive long, which lets -2147483648 through. The
    // negation is done in 64 bits, where it cannot overflow.
    if (!ParseUnsigned(text.substr(1), 0x80000000ull, &magnitude)) return false;
    *value = static_cast<long>(-static_cast<long long>(magnitude));
    return true;
  }
  // Decimal values above 2147483647 pass as well and wrap: 4294967295 becomes -1, just as
  // 0x8004F100 becomes -2147159808.
  if (!ParseUnsigned(text, 0xFFFFFFFFull, &magnitude)) return false;
  *value = static_cast<long>(static_cast<uint32_t>(magnitude));
  return true;
}

bool ParseHResult(const std::string& text, HRESULT* value) {
  static const std::map<std::string, HRESULT> kNames = {{"S_OK", S_OK},
                                                        {"S_FALSE", S_FALSE},
                                                        {"E_FAIL", E_FAIL},
                                                        {"E_NOTIMPL", E_NOTIMPL},
                                                        {"E_OUTOFMEMORY", E_OUTOFMEMORY},
                                                        {"E_INVALIDARG", E_INVALIDARG},
                                                        {"E_UNEXPECTED", E_UNEXPECTED},
                                                        {"E_ACCESSDENIED", E_ACCESSDENIED}};
  // Names must match in exact case; whatever is not in the table has to be a 32-bit number.
  const auto found = kNames.find(text);
  if (found != kNames.end()) {
    *value = found->second;
    return true;
  }
  long number = 0;
  if (!ParseLong(text, &number)) return false;
  *value = static_cast<HRESULT>(number);
  return true;
}

// A placeholder must be the whole text: "$mode" passes and "$mode1" does not, in line with
// FillNumber, which compares the whole field.
bool IsNumberField(const std::string& text) {
  long ignored = 0;
  return ParseLong(text, &ignored) || IsNumericPlaceholder(text);
}

class Parser {
 public:
  explicit Parser(ScenarioError* error) : error_(error) {}

  // Good for one call per Parser, since the finished scenario is moved out at the end.
  std::optional<Scenario> Parse(const std::string& text) {
    size_t begin = 0;
    // With <= the loop also runs for an empty text and for the empty piece after a final newline.
    // Both count as blank lines, so an empty text gives a default Scenario and no error.
    while (begin <= text.size()) {
      size_t end = text.find('\n', begin);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(begin, end - begin);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ++line_;
      if (!ParseLine(line)) return std::nullopt;
      begin = end + 1;
    }
    return std::move(scenario_);
  }

 private:
  bool Fail(std::string message) {
    error_->line = line_;
    error_->message = std::move(message);
    return false;
  }

  bool ParseLine(const std::string& line) {
    std::vector<Token> tokens;
    std::string problem;
    if (!Tokenize(line, &tokens, &problem)) return Fail(problem);
    if (tokens.empty()) return true;
    const std::string& word = tokens[0].text;
    if (!tokens[0].quoted && word.size() >= 2 && word.front() == '[' && word.back() == ']') {
      if (tokens.size() != 1) return Fail("nothing may follow a section name");
      return OpenSection(word.substr(1, word.size() - 2));
    }
    if (!inSection_) return ParseSetting(tokens);
    // command_ is null in [start], so "result" and "cancel-pending" there go on to ParseStep and
    // fail as unknown steps.
    if (command_ && word == "result") {
      if (tokens.size() != 2 || !ParseHResult(tokens[1].text, &command_->result)) {
        return Fail("result takes one HRESULT, such as S_OK or 0x8004F100");
      }
      return true;
    }
    if (command_ && word == "cancel-pending") {
      if (tokens.size() != 1) return Fail("cancel-pending takes nothing");
      command_->cancelPending = true;
      return true;
    }
    Step step;
    step.line = line_;
    if (!ParseStep(tokens, &step)) return false;
    (command_ ? command_->steps : scenario_.start).push_back(std::move(step));
    return true;
  }

  bool OpenSection(const std::string& name) {
    if (!seen_.insert(name).second) return Fail("section [" + name + "] appears twice");
    inSection_ = true;
    if (name == "start") {
      command_ = nullptr;
      return true;
    }
    for (const std::string& command : CommandNames()) {
      if (command == name) {
        // The lookup creates the entry, so a section without lines still gives its command a
        // script: S_OK and no steps. The pointer stays valid while later sections are added,
        // because std::map does not move its elements.
        command_ = &scenario_.commands[name];
        return true;
      }
    }
    std::string known = "[start]";
    for (const std::string& command : CommandNames()) known += ", [" + command + "]";
    return Fail("unknown section [" + name + "]; the sections are " + known);
  }

  bool ParseSetting(const std::vector<Token>& tokens) {
    const std::string& word = tokens[0].text;
    unsigned long long ms = 0;
    if (word == "watchdog") {
      // The upper limit also keeps the value clear of INFINITE (0xFFFFFFFF).
      if (tokens.size() != 2 || !ParseUnsigned(tokens[1].text, 0x7FFFFFFF, &ms) || ms == 0) {
        return Fail("watchdog takes a positive number of milliseconds");
      }
      scenario_.watchdogMs = static_cast<DWORD>(ms);
    } else if (word == "status-names") {
      if (tokens.size() != 3 || tokens[1].text.empty() || tokens[2].text.empty()) {
        return Fail("status-names takes the section name and the mutex name");
      }
      scenario_.statusSection = tokens[1].text;
      scenario_.statusMutex = tokens[2].text;
    } else if (word == "log") {
      if (tokens.size() != 2 || tokens[1].text.empty()) return Fail("log takes a file path");
      scenario_.logPath = tokens[1].text;
    } else {
      return Fail("unknown setting '" + word +
                  "' (watchdog, status-names, log) before the first section");
    }
    return true;
  }

  // For "after 500 event 2 Tarn", delayMs becomes 500 and `first` 2, so the action is "event" with
  // the arguments "2" and "Tarn". One "after" is read per line; a second would be taken for the
  // action and refused.
  bool ParseStep(const std::vector<Token>& all, Step* step) {
    size_t first = 0;
    if (all[0].text == "after") {
      unsigned long long ms = 0;
      if (all.size() < 3 || !ParseUnsigned(all[1].text, 0x7FFFFFFF, &ms)) {
        return Fail("after takes milliseconds and a step");
      }
      step->delayMs = static_cast<DWORD>(ms);
      first = 2;
    }
    const std::string& action = all[first].text;
    const std::vector<Token> args(all.begin() + first + 1, all.end());
    std::string problem;
    // Done before the action is looked at, so a literal "$" must be written "$$" in the arguments
    // of every step.
    for (const Token& arg : args) {
      if (!CheckPlaceholders(arg.text, &problem)) return Fail(problem);
    }
    if (action == "status") return ParseStatus(args, step);
    if (action == "event") return ParseEvent(args, step);
    if (action == "pending" || action == "running") {
      step->kind = action == "pending" ? StepKind::Pending : StepKind::Running;
      const char* on = action == "pending" ? "1" : "on";
      const char* off = action == "pending" ? "0" : "off";
      if (args.size() != 2 || args[0].text.empty() || (args[1].text != on && args[1].text != off)) {
        return Fail(action + " takes a channel and " + on + " or " + off);
      }
      step->channel = args[0].text;
      step->flag = args[1].text == on;
      return true;
    }
    if (action == "vanish") {
      if (!args.empty()) return Fail("vanish takes nothing");
      step->kind = StepKind::Vanish;
      return true;
    }
    return Fail("unknown step '" + action + "' (status, event, pending, running, vanish)");
  }

  bool ParseStatus(const std::vector<Token>& args, Step* step) {
    step->kind = StepKind::Status;
    if (args.empty()) return Fail("status needs at least one field=value");
    StatusChange& change = step->status;
    // Maps each field name to the member it sets and to whether the value must be numeric. It is
    // built on each call because the pointers lead into this step's own StatusChange.
    const std::map<std::string, std::pair<std::optional<std::string>*, bool>> fields = {
        {"mode", {&change.mode, true}},       {"state", {&change.state, true}},
        {"version", {&change.version, true}}, {"channel", {&change.channel, false}},
        {"flavor", {&change.flavor, false}},  {"agent", {&change.agent, false}}};
    for (const Token& arg : args) {
      // Splits at the first "=", so the value may contain others. "channel=" stores an empty text,
      // which is not the same as leaving the field out, and a field given twice keeps its last
      // value.
      const size_t equals = arg.text.find('=');
      const auto field = fields.find(arg.text.substr(0, equals));
      if (equals == std::string::npos || field == fields.end()) {
        return Fail("status fields are mode=, state=, version=, channel=, flavor= and agent=");
      }
      const std::string value = arg.text.substr(equals + 1);
      if (field->second.second && !IsNumberField(value)) {
        return Fail(field->first + " takes a number, $version or $mode");
      }
      *field->second.first = value;
    }
    return true;
  }

  bool ParseEvent(const std::vector<Token>& args, Step* step) {
    step->kind = StepKind::Event;
    long dispid = 0;
    if (args.empty() || !ParseLong(args[0].text, &dispid))
      return Fail("event takes a dispid first");
    step->dispid = dispid;
    for (size_t i = 1; i < args.size(); ++i) {
      EventArgument argument;
      argument.text = args[i].text;
      argument.isLong = !args[i].quoted && IsNumberField(args[i].text);
      // For $version and $mode this parse fails and `value` stays 0; `text` keeps the placeholder
      // for FillNumber.
      if (argument.isLong) ParseLong(args[i].text, &argument.value);
      step->arguments.push_back(std::move(argument));
    }
    // The two events the service manager handles keep the types their type library declares.
    const auto typed = [&](std::vector<bool> longs, const char* usage) {
      if (step->arguments.size() != longs.size()) return Fail(usage);
      for (size_t i = 0; i < longs.size(); ++i) {
        if (longs[i] && !step->arguments[i].isLong) return Fail(usage);
        // An unquoted channel such as 12 was classed as a number above; this makes it a text
        // again, and `text` still holds it as written. The reverse is refused: a quoted "5" as the
        // code of event 1 fails the test before.
        step->arguments[i].isLong = longs[i];
      }
      return true;
    };
    if (dispid == 1)
      return typed({false, true, false}, "event 1 takes a channel, a code and a text");
    if (dispid == 2) return typed({false}, "event 2 takes a channel");
    return true;
  }

  ScenarioError* error_;
  Scenario scenario_;
  int line_ = 0;
  bool inSection_ = false;
  // Points into scenario_.commands. Null before the first section and in [start], whose steps go
  // to scenario_.start.
  CommandScript* command_ = nullptr;
  std::set<std::string> seen_;
};

}  // namespace

const std::vector<std::string>& CommandNames() {
  static const std::vector<std::string> kNames = {
      "AgentUpdateNow",    "AgentCancelUpdates",   "AgentInstall",
      "AgentResetChannel", "AgentApplicationExit", "AgentInstallOfflineChannel"};
  return kNames;
}

std::optional<Scenario> ParseScenario(const std::string& text, ScenarioError* error) {
  return Parser(error).Parse(text);
}

}  // namespace rld
