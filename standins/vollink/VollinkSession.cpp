/*
 * Keeps the set of live sessions and the requests each one owns. Handles are plain addresses,
 * looked up by comparison and followed only once found. Closing takes a session out of the set and
 * then deletes it, which stops its requests against one common deadline. The set has no lock of
 * its own and relies on callers holding ApiLock().
 */
#include "VollinkSession.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <set>

namespace vollink {
namespace {

std::set<Session*>& Sessions() {
  static std::set<Session*> sessions;
  return sessions;
}

}  // namespace

std::mutex& ApiLock() {
  static std::mutex lock;
  return lock;
}

Session::~Session() {
  // The deadline covers all requests together: if the first takes 4000 ms to stop, the rest share
  // 1000 ms. With nothing left, Stop still signals and checks without waiting.
  const ULONGLONG deadline = ::GetTickCount64() + kStopDeadlineMs;
  for (std::unique_ptr<Request>& request : requests_) {
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    // Its thread may still use it: better a small leak than a freed object under a thread.
    if (!request->Stop(left)) request.release();
  }
}

Request* Session::Add(std::unique_ptr<Request> request) {
  requests_.push_back(std::move(request));
  return requests_.back().get();
}

Request* Session::Find(void* handle) const noexcept {
  const auto found =
      std::find_if(requests_.begin(), requests_.end(),
                   [handle](const auto& request) { return request.get() == handle; });
  return found == requests_.end() ? nullptr : found->get();
}

Session* OpenSession() {
  auto session = std::make_unique<Session>();
  // Inserted while the unique_ptr still owns the session, so a failed insert frees it.
  Sessions().insert(session.get());
  return session.release();
}

Session* FindSession(void* handle) noexcept {
  const auto found = Sessions().find(static_cast<Session*>(handle));
  return found == Sessions().end() ? nullptr : *found;
}

bool CloseSession(void* handle) noexcept {
  Session* session = nullptr;
  {
    const auto found = Sessions().find(static_cast<Session*>(handle));
    if (found == Sessions().end()) return false;
    session = *found;
    Sessions().erase(found);
  }
  delete session;
  return true;
}

}  // namespace vollink
