// The pauses of the update control (the once-a-second polls of the status block, the moment a
// new agent gets to put its status up), so that tests run a 31-second wait in no time.
#pragma once

#include <windows.h>

namespace rlu {

class UpdateClock {
 public:
  virtual ~UpdateClock() = default;
  // Returns after `milliseconds`. The caller's apartment keeps being served meanwhile: the
  // agent's events are calls into it, and the agent waited for may be inside one.
  virtual void Wait(DWORD milliseconds) noexcept = 0;
};

// CoWaitForMultipleHandles with nothing to wait for but the deadline.
UpdateClock& ProductionUpdateClock();

}  // namespace rlu
