// The agent process: its scenario, the status block it publishes, its window, the class objects
// it offers and the steps it plays. Commands arrive from the agent main objects; events leave
// through every notification object. It ends once the last client has gone and nothing is left
// to play (or at its watchdog's deadline).
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "AgentCommands.h"
#include "AgentWindow.h"
#include "ClassRegistrations.h"
#include "GlobalStatusWriter.h"
#include "NotifySources.h"
#include "ScenarioSource.h"
#include "StepPlayer.h"
#include "Watchdog.h"

namespace rld {

class AgentServer final : public StepTarget, public AgentWindowEvents, public AgentCommands {
 public:
  // The exit code of a process that a scenario's "vanish" ended.
  static constexpr UINT kVanishExitCode = 3;

  AgentServer(HINSTANCE instance, LoadedScenario loaded);
  ~AgentServer() override;
  AgentServer(const AgentServer&) = delete;
  AgentServer& operator=(const AgentServer&) = delete;

  // Publishes the status block (idle: mode 0, state 1), creates the window, starts the watchdog,
  // plays the start steps that are due at once and then offers the classes to COM.
  HRESULT Start();

  // AgentCommands:
  HRESULT Command(const std::string& name, const CommandArguments& args,
                  const std::vector<std::string>& logged) override;
  void AgentReleased() noexcept override { window_.PostExitCheck(); }

  // StepTarget:
  void PlayStep(const Step& step, const CommandArguments& args) override;

  // AgentWindowEvents:
  void OnStepTimer() override;
  void OnExitCheck() override;
  void OnDeadline() override;
  void OnClose() override;

 private:
  HRESULT RegisterClasses();
  void PlayStatus(const StatusChange& change, const CommandArguments& args);
  void PlayEvent(const Step& step, const CommandArguments& args);
  void PlayRunning(const std::string& channel, bool on);
  void RevokeRunning() noexcept;
  void EndAtOnce(UINT exitCode) noexcept;
  void LogCommand(const std::string& name, const std::vector<std::string>& logged);
  bool MayEnd() const noexcept;

  HINSTANCE instance_;
  LoadedScenario loaded_;
  GlobalStatusWriter writer_;
  rlu::GlobalStatusBlock block_;
  AgentWindow window_;
  Watchdog watchdog_;  // after the window: its thread posts to it until it is stopped
  NotifySources sources_;
  StepPlayer player_;
  // Every spelling of a channel names one install-info class, as the registry names them.
  struct IgnoringCase {
    bool operator()(const std::string& a, const std::string& b) const noexcept {
      return ::lstrcmpiA(a.c_str(), b.c_str()) < 0;
    }
  };
  // Running install-info objects published by the scenario, by channel: their ROT cookies.
  std::map<std::string, DWORD, IgnoringCase> running_;
  bool served_ = false;  // a client has created an object: from now on its leaving ends us
  ClassRegistrations classes_;
};

}  // namespace rld
