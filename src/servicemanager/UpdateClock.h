// The pauses of the update control (the once-a-second polls of the status block), so that tests
// run a 31-second wait in no time.
#pragma once

#include <windows.h>

namespace rlu {

class UpdateClock {
 public:
  virtual ~UpdateClock() = default;
  virtual void Sleep(DWORD milliseconds) noexcept = 0;
};

// Windows' Sleep.
UpdateClock& ProductionUpdateClock();

}  // namespace rlu
