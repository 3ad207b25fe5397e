// An internet client that records what it is asked, answers configured statuses and completes
// requests at once (from within ICInitiate) or never.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "servicemanager/internet/InternetClient.h"
#include "servicemanager/internet/TempFolder.h"
#include "servicemanager/internet/UserMessage.h"

namespace rlu::test {

class FakeInternetClient final : public InternetClient {
 public:
  int32_t connectStatus = 0;
  int32_t openStatus = 0;
  int32_t requestStatus = 0;
  int32_t initiateStatus = 0;
  bool completes = true;
  // A client that calls back late: every request completes only when its client is closed.
  bool completesOnClose = false;
  // Per request, in CloseInet: whether the late completion found its event still open.
  std::vector<bool> lateEventsSignalled;

  struct Request {
    std::string url;
    std::string folder;
    VollinkCallback callback = nullptr;
    uint64_t userValue = 0;
  };
  // Every call in order: "connect", "open", "request", "initiate", "cancel <n>", "close".
  std::vector<std::string> calls;
  std::vector<Request> requests;

  int32_t Connect() noexcept override {
    calls.push_back("connect");
    return connectStatus;
  }
  void* OpenInet(int32_t* status) noexcept override {
    calls.push_back("open");
    *status = openStatus;
    return openStatus == 0 ? kClient : nullptr;
  }
  void* GetFileRequest(int32_t* status, void* client, const char* url, const char* localFolder,
                       VollinkCallback callback, uint64_t userValue) noexcept override {
    calls.push_back("request");
    EXPECT_EQ(client, kClient);
    requests.push_back({url, localFolder, callback, userValue});
    *status = requestStatus;
    return RequestHandle(requests.size());
  }
  int32_t Initiate(void* client, void* request) noexcept override {
    calls.push_back("initiate");
    EXPECT_EQ(client, kClient);
    if (initiateStatus == 0 && completes && !completesOnClose) {
      Complete(requests.at(RequestIndex(request)));
    }
    return initiateStatus;
  }
  int32_t Cancel(void* client, void* request) noexcept override {
    EXPECT_EQ(client, kClient);
    calls.push_back("cancel " + std::to_string(RequestIndex(request)));
    return 0;
  }
  void CloseInet(void* client) noexcept override {
    EXPECT_EQ(client, kClient);
    calls.push_back("close");
    if (!completesOnClose) return;
    for (const Request& request : requests) {
      Complete(request);
      const HANDLE event = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(request.userValue));
      lateEventsSignalled.push_back(::WaitForSingleObject(event, 0) == WAIT_OBJECT_0);
    }
  }

  std::vector<std::string> requestedUrls() const {
    std::vector<std::string> urls;
    for (const Request& request : requests) urls.push_back(request.url);
    return urls;
  }

 private:
  static void Complete(const Request& request) {
    // What a finished request hands over; no file was stored.
    struct {
      VollinkCompletion head;
      char rest[8];
    } record{};
    record.head.userValue = request.userValue;
    request.callback(1, &record.head);
  }
  inline static void* const kClient = reinterpret_cast<void*>(uintptr_t{0xC11E});
  static void* RequestHandle(size_t number) {
    return reinterpret_cast<void*>(uintptr_t{0x1000} + number - 1);
  }
  static size_t RequestIndex(void* request) {
    return reinterpret_cast<uintptr_t>(request) - uintptr_t{0x1000};
  }
};

class FakePrompt final : public UserMessage {
 public:
  int answer = IDNO;
  std::vector<std::string> questions;
  int Ask(const char* text) noexcept override {
    questions.push_back(text);
    return answer;
  }
  // The check only asks; a note shown would be recorded here.
  std::vector<std::string> shown;
  void Show(const char* text) noexcept override { shown.push_back(text); }
};

class FakeTempFolder final : public TempFolder {
 public:
  std::optional<std::string> path = std::string("C:\\probe-temp\\");
  int calls = 0;
  std::optional<std::string> Path() override {
    ++calls;
    return path;
  }
};

}  // namespace rlu::test
