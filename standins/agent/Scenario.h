// A scenario: what the agent does for each of its commands. Parsed once from a small text file
// (README.md describes the format); the agent plays the steps of a command when it arrives.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rld {

// One argument of an event as written: "$..." placeholders are filled in per command.
struct EventArgument {
  bool isLong = false;
  std::string text;  // a BSTR argument, or the placeholder of a long one
  long value = 0;
};

// Changes to the status block; fields left out keep their value.
struct StatusChange {
  std::optional<std::string> mode;  // numbers or "$..." placeholders, checked when parsed
  std::optional<std::string> state;
  std::optional<std::string> version;
  std::optional<std::string> channel;
  std::optional<std::string> flavor;
  std::optional<std::string> agent;
};

enum class StepKind {
  Status,   // write the status block
  Event,    // raise an event on every advised sink
  Pending,  // set a channel's install-pending flag
  Running,  // register (or revoke) a channel's running install-info object
  Vanish,   // end the process at once, as a crash would
};

struct Step {
  StepKind kind = StepKind::Status;
  DWORD delayMs = 0;  // after the step before it (or after the command, for the first)
  int line = 0;
  StatusChange status;
  DISPID dispid = 0;
  std::vector<EventArgument> arguments;
  std::string channel;  // Pending, Running
  bool flag = false;    // Pending, Running
};

// What one command does: the HRESULT it answers at once, then its steps in order.
struct CommandScript {
  HRESULT result = S_OK;
  bool cancelPending = false;  // steps still queued from earlier commands are dropped first
  std::vector<Step> steps;
};

struct Scenario {
  DWORD watchdogMs = 600000;
  std::string statusSection;  // empty: the machine-wide names
  std::string statusMutex;
  std::string logPath;      // every command received is appended here when set
  std::vector<Step> start;  // played when the agent starts
  std::map<std::string, CommandScript> commands;  // by command name, e.g. "AgentUpdateNow"
};

// The six command names, in the order of the agent's interface.
const std::vector<std::string>& CommandNames();

struct ScenarioError {
  int line = 0;
  std::string message;
};

// Parses a scenario; on failure `error` says where and why and the result is empty.
std::optional<Scenario> ParseScenario(const std::string& text, ScenarioError* error);

}  // namespace rld
