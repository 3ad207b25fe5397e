/*
 * Admits an agent command against two records, one kept per thread and one per service manager
 * object. The constructor takes both when both are free and the destructor clears them, so a
 * CommandAdmission must be destroyed on the thread that created it.
 */
#include "servicemanager/CommandAdmission.h"

namespace rlu {
namespace {

// The command of any service manager of this module running on this thread.
thread_local AgentCommand t_threadCommand = AgentCommand::kNone;

bool MayNest(AgentCommand inner, AgentCommand outer) noexcept {
  return outer == AgentCommand::kNone ||
         (inner == AgentCommand::kCancelUpdates && outer == AgentCommand::kUpdateNow);
}

}  // namespace

CommandAdmission::CommandAdmission(std::atomic<AgentCommand>& running,
                                   AgentCommand command) noexcept
    : running_(running) {
  if (t_threadCommand == AgentCommand::kNone) {
    AgentCommand idle = AgentCommand::kNone;
    if (running_.compare_exchange_strong(idle, command)) {
      t_threadCommand = command;
      admitted_ = recorded_ = true;
      return;
    }
  }
  // Here one of the records was already taken, and the command must be allowed under both.
  // CancelUpdates during this thread's UpdateNow passes; ResetChannel in the same place is
  // refused.
  admitted_ = MayNest(command, t_threadCommand) && MayNest(command, running_.load());
}

CommandAdmission::~CommandAdmission() {
  // A nested cancel leaves the records alone, since they still belong to the outer UpdateNow.
  if (!recorded_) return;
  t_threadCommand = AgentCommand::kNone;
  running_.store(AgentCommand::kNone);
}

}  // namespace rlu
