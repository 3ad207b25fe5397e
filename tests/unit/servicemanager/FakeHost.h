// Fakes of the host application's instances (their windows, messages and processes), of the
// file-version reader and of the message to the user.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "servicemanager/bindings/FileVersionReader.h"
#include "servicemanager/bindings/HostInstances.h"
#include "servicemanager/internet/UserMessage.h"

namespace rlu::test {

// One top-level window and the process behind it. A process that ends takes its window along.
struct FakeInstance {
  std::string title;
  bool visible = false;
  std::string className = "KestrelFrame";
  DWORD processId = 0;  // made unique by Add when 0
  bool endsWhenAsked = true;
  bool opens = true;
  // What it answers to the version question.
  LRESULT version = 20;
  // Filled in by the fake.
  bool running = true;
  bool terminated = false;
  std::vector<UINT> received = {};
  std::vector<DWORD> waits = {};
};

class FakeHost final : public HostWindows, public HostProcesses {
 public:
  FakeInstance& Add(FakeInstance instance) {
    if (instance.processId == 0) instance.processId = 1000 + static_cast<DWORD>(list.size());
    list.push_back(std::move(instance));
    return list.back();
  }
  // What the updater library counts: the running windows of the host's class.
  long Running() const {
    long count = 0;
    for (const FakeInstance& instance : list) {
      if (instance.running && instance.className == "KestrelFrame") ++count;
    }
    return count;
  }

  // HostWindows: the window of instance i is i + 1.
  std::vector<HWND> TopLevelWindows() override {
    std::vector<HWND> windows;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].running) windows.push_back(reinterpret_cast<HWND>(i + 1));
    }
    return windows;
  }
  std::string ClassName(HWND window) override { return Of(window).className; }
  std::string Title(HWND window) override { return Of(window).title; }
  bool Visible(HWND window) noexcept override { return Of(window).visible; }
  LRESULT Send(HWND window, UINT message) noexcept override {
    FakeInstance& instance = Of(window);
    instance.received.push_back(message);
    if (message == WM_USER + 190 && instance.endsWhenAsked) instance.running = false;
    return message == WM_USER + 161 ? instance.version : 0;
  }
  DWORD ProcessId(HWND window) noexcept override { return Of(window).processId; }

  // HostProcesses: a real event stands for the process handle, so that the owner's close is real.
  UniqueHandle Open(DWORD processId) noexcept override {
    FakeInstance* instance = ByProcess(processId);
    if (!instance || !instance->opens) return {};
    UniqueHandle handle(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    handles[handle.get()] = processId;
    return handle;
  }
  bool WaitForEnd(HANDLE process, DWORD milliseconds) noexcept override {
    FakeInstance& instance = *ByProcess(handles.at(process));
    instance.waits.push_back(milliseconds);
    return !instance.running;
  }
  void Terminate(HANDLE process) noexcept override {
    FakeInstance& instance = *ByProcess(handles.at(process));
    instance.terminated = true;
    instance.running = false;
  }

  std::vector<FakeInstance> list;
  std::map<HANDLE, DWORD> handles;

 private:
  FakeInstance& Of(HWND window) { return list.at(reinterpret_cast<std::size_t>(window) - 1); }
  FakeInstance* ByProcess(DWORD processId) {
    for (FakeInstance& instance : list) {
      if (instance.processId == processId) return &instance;
    }
    return nullptr;
  }
};

// Versions by path as {major, third}; any other file has none.
class FakeFileVersions final : public FileVersionReader {
 public:
  void Parts(const char* path, long* major, long* third) noexcept override {
    asked.push_back(path);
    const auto found = versions.find(path);
    *major = found == versions.end() ? -1 : found->second.first;
    *third = found == versions.end() ? -1 : found->second.second;
  }
  std::map<std::string, std::pair<long, long>> versions;
  std::vector<std::string> asked;
};

class FakeUserMessage final : public UserMessage {
 public:
  void Show(const char* text) noexcept override { shown.push_back(text); }
  int Ask(const char* text) noexcept override {
    asked.push_back(text);
    return IDNO;
  }
  std::vector<std::string> asked;
  std::vector<std::string> shown;
};

}  // namespace rlu::test
