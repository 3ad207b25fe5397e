// Which agent command may start while another runs. The service-manager mutex keeps the commands
// of different threads and processes apart, but a Windows mutex is recursive for its owner: a
// command started from inside an event, during an outer command's wait on the same thread, would
// pass it. So each object and each thread remember the command they are running, and a second
// one is refused at once. The one exception is CancelUpdates during an UpdateNow: a client
// cancelling from inside an update's event is what the event is for, and the cancel only asks
// the agent to stop.
#pragma once

#include <atomic>

namespace rlu {

enum class AgentCommand {
  kNone,
  kUpdateNow,
  kCancelUpdates,
  kResetChannel,
  kInstall,
  kInstallOfflineChannel,
  kApplicationExit,
};

class CommandAdmission {
 public:
  // `running` is the object's own record of its running command.
  CommandAdmission(std::atomic<AgentCommand>& running, AgentCommand command) noexcept;
  ~CommandAdmission();
  CommandAdmission(const CommandAdmission&) = delete;
  CommandAdmission& operator=(const CommandAdmission&) = delete;

  bool admitted() const noexcept { return admitted_; }

 private:
  std::atomic<AgentCommand>& running_;
  bool admitted_ = false;
  // Whether this command is the one recorded (a nested cancel records nothing).
  bool recorded_ = false;
};

}  // namespace rlu
