// One file request: on ICInitiate a thread of its own waits the configured delay, stores a small
// file in the local folder (or fails, or waits until cancelled) and calls the callback with
// code 1 and a completion record. Nothing goes over the network.
#pragma once

#include <string>

#include "VollinkConfig.h"
#include "com/Handles.h"
#include "servicemanager/internet/VollinkExports.h"

namespace vollink {

class Request {
 public:
  Request(std::string url, std::string folder, VollinkCallback callback, uint64_t userValue,
          Config config);
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // 0, or why the request cannot start (already started, no thread).
  int32_t Start() noexcept;
  // Stops the request if it is still pending and waits for its thread; after a true answer the
  // callback is not called any more. False when the thread did not end within the deadline.
  bool Stop(DWORD deadlineMs) noexcept;
  const std::string& url() const noexcept { return url_; }

 private:
  static DWORD WINAPI ThreadMain(void* self) noexcept;
  void Work() noexcept;
  int32_t StoreFile(std::string* path) const;

  const std::string url_;
  const std::string folder_;
  const VollinkCallback callback_;
  const uint64_t userValue_;
  const Config config_;
  rlu::UniqueHandle stop_;
  HMODULE library_ = nullptr;  // the thread's reference, released as the thread exits
  rlu::UniqueHandle thread_;
};

}  // namespace vollink
