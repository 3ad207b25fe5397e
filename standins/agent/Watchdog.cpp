/*
 * Runs a thread that sleeps on a stop event until the deadline, then calls the callback, waits out
 * the grace period and terminates the process unless the event is set first.
 */
#include "Watchdog.h"

#include "com/HResult.h"

namespace rld {

Watchdog::~Watchdog() {
  // The thread reads this object's members, so it must have ended before they are destroyed.
  if (thread_) {
    ::SetEvent(stop_.get());
    ::WaitForSingleObject(thread_.get(), INFINITE);
  }
}

HRESULT Watchdog::Start(DWORD deadlineMs, std::function<void()> expired) noexcept {
  // Both values are stored before the thread starts, as it reads them without a lock.
  deadlineMs_ = deadlineMs;
  expired_ = std::move(expired);
  stop_.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  RLU_RETURN_LAST_ERROR_IF(!stop_);
  thread_.reset(::CreateThread(nullptr, 0, &Watchdog::Watch, this, 0, nullptr));
  RLU_RETURN_LAST_ERROR_IF(!thread_);
  return S_OK;
}

DWORD WINAPI Watchdog::Watch(void* self) {
  auto* watchdog = static_cast<Watchdog*>(self);
  if (::WaitForSingleObject(watchdog->stop_.get(), watchdog->deadlineMs_) != WAIT_TIMEOUT) return 0;
  ::OutputDebugStringA("RLDAgent: watchdog deadline passed, ending the process\n");
  if (watchdog->expired_) watchdog->expired_();
  if (::WaitForSingleObject(watchdog->stop_.get(), kGraceMs) != WAIT_TIMEOUT) return 0;
  // Not ExitProcess: the stuck thread may hold locks that a clean exit would wait for.
  ::TerminateProcess(::GetCurrentProcess(), kExitCode);
  return 0;
}

}  // namespace rld
