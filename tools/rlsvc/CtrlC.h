// While an object of this class lives, Ctrl+C and Ctrl+Break (and closing the console) signal
// its event instead of ending the process, so that a running update can be cancelled first.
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

  // Signalled once Ctrl+C was pressed; null when the handler could not be installed.
  HANDLE event() const noexcept { return event_.get(); }
  bool pressed() const noexcept;

 private:
  rlu::UniqueHandle event_;
  bool installed_ = false;
};

}  // namespace rlsvc
