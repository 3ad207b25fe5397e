// The IC* functions of Vollink.dll: checked arguments, then one step of a session or request.
// Nothing escapes them; every failure is a status.
#include <windows.h>

#include "VollinkConfig.h"
#include "VollinkLog.h"
#include "VollinkSession.h"
#include "servicemanager/internet/VollinkExports.h"

using vollink::ApiLock;
using vollink::Config;
using vollink::Log;
using vollink::ReadConfig;

namespace {

// Answered when a body throws, whatever the exception was.
constexpr int32_t kNoMemory = ERROR_NOT_ENOUGH_MEMORY;

// Runs the body under ApiLock() and turns any exception, even one from taking the lock, into
// onFailure, so none crosses the library boundary. The type of onFailure comes from the body
// alone, which lets callers pass nullptr or false.
template <typename Body>
auto Guarded(Body&& body, decltype(body()) onFailure) noexcept -> decltype(body()) {
  try {
    // The mutex is not recursive, so a body must not call another exported function.
    std::lock_guard<std::mutex> guard(ApiLock());
    return body();
  } catch (...) {
    return onFailure;
  }
}

}  // namespace

VOLLINK_API int32_t ICConnect(int32_t) {
  return Guarded(
      [] {
        const Config config = ReadConfig();
        Log(config.logPath, "connect", std::to_string(config.connectStatus));
        return config.connectStatus;
      },
      kNoMemory);
}

VOLLINK_API void* ICOpenInet(int32_t* status) {
  if (!status) return nullptr;
  *status = kNoMemory;
  // The status already holds kNoMemory here, so if the body throws, the caller gets null together
  // with a matching status.
  return Guarded(
      [status]() -> void* {
        const Config config = ReadConfig();
        Log(config.logPath, "open", std::to_string(config.openStatus));
        *status = config.openStatus;
        // A session exists only when the configured status is 0; otherwise the caller gets null
        // and has nothing to close.
        return config.openStatus == 0 ? vollink::OpenSession() : nullptr;
      },
      nullptr);
}

VOLLINK_API void* ICGetFileRequest(int32_t* status, void* client, const char* url,
                                   const char* localFolder, VollinkCallback callback,
                                   uint64_t userValue) {
  if (!status) return nullptr;
  *status = kNoMemory;
  return Guarded(
      [&]() -> void* {
        // Arguments are checked before the handle: a null url with an unknown client gives
        // ERROR_INVALID_PARAMETER.
        if (!url || !localFolder || !callback) {
          *status = ERROR_INVALID_PARAMETER;
          return nullptr;
        }
        vollink::Session* session = vollink::FindSession(client);
        if (!session) {
          *status = ERROR_INVALID_HANDLE;
          return nullptr;
        }
        Config config = ReadConfig();
        Log(config.logPath, "request", std::string(url) + " " + localFolder);
        // The session owns the request, and the caller's handle is its bare address. The request
        // keeps this config, so later changes to the environment do not alter its outcome or
        // delay.
        vollink::Request* request = session->Add(std::make_unique<vollink::Request>(
            url, localFolder, callback, userValue, std::move(config)));
        *status = 0;
        return request;
      },
      nullptr);
}

VOLLINK_API int32_t ICInitiate(void* client, void* request, int32_t, int32_t) {
  return Guarded(
      [&]() -> int32_t {
        vollink::Session* session = vollink::FindSession(client);
        // The search stays within this client's session, so a request made on another client is
        // refused.
        vollink::Request* found = session ? session->Find(request) : nullptr;
        if (!found) return ERROR_INVALID_HANDLE;
        return found->Start();
      },
      kNoMemory);
}

VOLLINK_API int32_t ICCancel(void* client, void* request) {
  return Guarded(
      [&]() -> int32_t {
        vollink::Session* session = vollink::FindSession(client);
        vollink::Request* found = session ? session->Find(request) : nullptr;
        if (!found) return ERROR_INVALID_HANDLE;
        Log(ReadConfig().logPath, "cancel", found->url());
        // A request that was never started or has already finished also answers 0. ERROR_TIMEOUT
        // means its thread is still running, or that the callback is cancelling its own request.
        return found->Stop(vollink::Session::kStopDeadlineMs) ? 0 : ERROR_TIMEOUT;
      },
      kNoMemory);
}

VOLLINK_API void ICCloseInet(void* client) {
  // The bool only gives Guarded something to return; the caller is not told whether the handle was
  // known.
  Guarded(
      [client] {
        Log(ReadConfig().logPath, "close");
        return vollink::CloseSession(client);
      },
      false);
}
