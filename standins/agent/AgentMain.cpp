// RLDAgent.exe: the update agent, a local COM server.
//
//   RLDAgent.exe /RegServer | /UnregServer     register or remove the classes and type library
//   RLDAgent.exe /Check <scenario>             parse a scenario and report its first error
//   RLDAgent.exe [/Embedding] [/Scenario <scenario>]   serve (COM adds /Embedding itself)
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <string>

#include "AgentRegistration.h"
#include "AgentServer.h"
#include "ScenarioSource.h"
#include "com/ComApartment.h"
#include "com/ModulePath.h"

namespace {

constexpr int kUsageError = 2;

struct Options {
  enum class Action { Serve, Register, Unregister, Check } action = Action::Serve;
  std::string scenario;
};

// Switches begin with '/' or '-' and are matched without regard to case, as COM passes them.
bool IsSwitch(const char* argument, const char* name) {
  return (argument[0] == '/' || argument[0] == '-') && ::lstrcmpiA(argument + 1, name) == 0;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    if (IsSwitch(argv[i], "RegServer")) {
      options->action = Options::Action::Register;
    } else if (IsSwitch(argv[i], "UnregServer")) {
      options->action = Options::Action::Unregister;
    } else if (IsSwitch(argv[i], "Embedding") || IsSwitch(argv[i], "Automation")) {
      // Started by COM: serving is what we do anyway.
    } else if ((IsSwitch(argv[i], "Scenario") || IsSwitch(argv[i], "Check")) && i + 1 < argc) {
      if (IsSwitch(argv[i], "Check")) options->action = Options::Action::Check;
      options->scenario = argv[++i];
    } else {
      std::fprintf(stderr, "RLDAgent: unknown argument '%s'\n", argv[i]);
      return false;
    }
  }
  return true;
}

int Report(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return 0;
  std::fprintf(stderr, "RLDAgent: %s failed: 0x%08lX\n", what, static_cast<unsigned long>(hr));
  return 1;
}

int Serve(const std::string& scenarioPath) {
  // The server outlives the apartment: objects that clients still hold when the agent ends (its
  // window was closed) are released by CoUninitialize, and they tell the server as they go.
  rld::AgentServer server(::GetModuleHandleA(nullptr), rld::LoadScenario(scenarioPath));
  const rlu::ComApartment apartment;
  if (FAILED(apartment.result())) return Report(apartment.result(), "CoInitializeEx");
  const HRESULT hr = server.Start();
  if (FAILED(hr)) return Report(hr, "starting the agent");
  MSG message;
  BOOL got;
  while ((got = ::GetMessageA(&message, nullptr, 0, 0)) != 0 && got != -1) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return got == -1 ? 1 : static_cast<int>(message.wParam);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return kUsageError;
  switch (options.action) {
    case Options::Action::Register: {
      const rlu::ComApartment apartment;
      return Report(rld::RegisterAgent(rlu::ThisModulePathW()), "registration");
    }
    case Options::Action::Unregister: {
      const rlu::ComApartment apartment;
      return Report(rld::UnregisterAgent(), "unregistration");
    }
    case Options::Action::Check: {
      const rld::LoadedScenario loaded = rld::LoadScenario(options.scenario);
      if (SUCCEEDED(loaded.error)) return 0;
      std::fprintf(stderr, "%s\n", loaded.problem.c_str());
      return 1;
    }
    case Options::Action::Serve:
      break;
  }
  return Serve(rld::FindScenarioPath(options.scenario));
}
