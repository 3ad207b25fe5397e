// While an object of this class lives, Ctrl+C and Ctrl+Break (and closing the console) signal
// its event instead of ending the process, so that a running update can be cancelled first. A
// second press ends the process at once with kExitAbandoned: the user has decided not to wait.
#pragma once

#include <windows.h>

#include "com/Handles.h"

namespace rlsvc {

class CtrlCSignal {
 public:
  CtrlCSignal();
  ~CtrlCSignal();
  CtrlCSignal(const CtrlCSignal&) = delete;
  CtrlCSignal& operator=(const CtrlCSignal&) = delete;

  // Signalled once Ctrl+C was pressed (or Raise was called); null when the handler could not be
  // installed.
  HANDLE event() const noexcept { return event_.get(); }
  bool pressed() const noexcept;
  // Acts as a first Ctrl+C: for a run whose output has gone.
  void Raise() const noexcept;
  // From now on a further Ctrl+C ends the process at once, after the text (ANSI) on stderr.
  void ArmSecondPress(const char* farewell) noexcept;

 private:
  rlu::UniqueHandle event_;
  bool installed_ = false;
};

}  // namespace rlsvc
