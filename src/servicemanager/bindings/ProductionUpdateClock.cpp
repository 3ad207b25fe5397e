#include <objbase.h>

#include "com/Handles.h"
#include "servicemanager/bindings/UpdateClock.h"

namespace rlu {
namespace {

class ApartmentClock final : public UpdateClock {
 public:
  void Wait(DWORD milliseconds) noexcept override {
    // An event nobody sets: the wait ends at its deadline, and in a single-threaded apartment
    // COM calls and window messages are dispatched until then.
    const UniqueHandle never(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (never) {
      HANDLE handles[] = {never.get()};
      DWORD index = 0;
      if (::CoWaitForMultipleHandles(0, milliseconds, 1, handles, &index) == RPC_S_CALLPENDING) {
        return;
      }
    }
    // Refused at once (no event to wait on): the pause still has to happen.
    ::Sleep(milliseconds);
  }
};

}  // namespace

UpdateClock& ProductionUpdateClock() {
  static ApartmentClock clock;
  return clock;
}

}  // namespace rlu
