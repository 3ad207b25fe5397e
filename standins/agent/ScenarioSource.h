// Where the agent's scenario comes from and how it is read. The first that names a file wins:
// "/Scenario <path>" on the command line, the environment variable RLDAGENT_SCENARIO, the value
// "Scenario" of HKCU\Software\Brenik\RLUpdate\RLDAgent. With none the agent answers every
// command with S_OK and does nothing else.
#pragma once

#include <windows.h>

#include <string>

#include "Scenario.h"

namespace rld {

extern const char kScenarioKey[];
extern const char kScenarioValue[];
extern const char kScenarioVariable[];

std::string FindScenarioPath(const std::string& commandLinePath);

struct LoadedScenario {
  Scenario scenario;
  // Not S_OK when the file could not be read (the read's error) or does not parse
  // (ERROR_INVALID_DATA); every command then answers it, and `problem` says why.
  HRESULT error = S_OK;
  std::string problem;
};

LoadedScenario LoadScenario(const std::string& path);

}  // namespace rld
