// A client handle of the stand-in: the requests made on it, which live until ICCloseInet.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "VollinkRequest.h"

namespace vollink {

class Session {
 public:
  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Request* Add(std::unique_ptr<Request> request);
  // The request behind a handle this session gave out, or null.
  Request* Find(void* handle) const noexcept;

  // Requests are stopped within this time; a thread that does not end by then keeps its
  // request (it is left, not freed under the running thread).
  static constexpr DWORD kStopDeadlineMs = 5000;

 private:
  std::vector<std::unique_ptr<Request>> requests_;
};

// Every exported call holds this lock from start to end, so no call can free a session or a
// request under another. Request threads never take it.
std::mutex& ApiLock();

// Every live session, so a stale or foreign handle is refused instead of followed. Callers hold
// ApiLock().
Session* OpenSession();
Session* FindSession(void* handle) noexcept;
// Forgets the session and destroys it (stopping its requests); false for an unknown handle.
bool CloseSession(void* handle) noexcept;

}  // namespace vollink
