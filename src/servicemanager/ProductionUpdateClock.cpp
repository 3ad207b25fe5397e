/*
 * Backs the update control's pauses with the system's Sleep, through one stateless clock that
 * callers share.
 */
#include "servicemanager/UpdateClock.h"

namespace rlu {
namespace {

class WallClock final : public UpdateClock {
 public:
  void Sleep(DWORD milliseconds) noexcept override { ::Sleep(milliseconds); }
};

}  // namespace

UpdateClock& ProductionUpdateClock() {
  static WallClock clock;
  return clock;
}

}  // namespace rlu
