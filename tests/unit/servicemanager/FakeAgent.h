// Fakes of the update agent and of what the update control asks besides it: an in-process agent
// main object that records the commands it gets, a notification source with a connection point
// for _IChNotifyEvents, the agent binding that makes them, a window finder, a clock that only
// counts, an updater library and an internet check with set answers.
#pragma once

#include <objbase.h>
#include <oleauto.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RLDAgent_h.h"
#include "com/AnsiText.h"
#include "com/ComObject.h"
#include "com/ConnectionPoint.h"
#include "com/HResult.h"
#include "com/ModulePath.h"
#include "servicemanager/bindings/UpdateClock.h"
#include "servicemanager/bindings/UpdaterLibrary.h"
#include "servicemanager/agent/AgentBinding.h"
#include "servicemanager/agent/AgentWindowFinder.h"
#include "servicemanager/internet/InternetConnectionCheck.h"

namespace rlu::test {

inline std::string Narrow(BSTR text) { return text ? AnsiFromBstr(text).str() : "(null)"; }

// Commands as "Name(arguments...)" after the version, flavor and folder every command carries;
// those three are checked once per command against `expected*`.
class FakeAgent final : public ComObject<FakeAgent, IRLDAgent> {
 public:
  struct Shared {
    std::vector<std::string> commands;
    std::map<std::string, HRESULT> answers;  // by command name; S_OK when not named
    int destroyed = 0;
    long expectedVersion = 0;
    std::string expectedFlavor;
    // Called with the command's name while the command is on the stack, after it was recorded,
    // as a client's code runs while a cross-process call waits for its answer.
    std::function<void(const std::string&)> onCommand;
  };

  STDMETHODIMP AgentUpdateNow(long v, BSTR f, BSTR a, BSTR list, long mode) noexcept override {
    return Record("AgentUpdateNow", v, f, a, Narrow(list) + "," + std::to_string(mode));
  }
  STDMETHODIMP AgentCancelUpdates(long v, BSTR f, BSTR a, long reserved) noexcept override {
    return Record("AgentCancelUpdates", v, f, a, std::to_string(reserved));
  }
  STDMETHODIMP AgentInstall(long v, BSTR f, BSTR a) noexcept override {
    return Record("AgentInstall", v, f, a, "");
  }
  STDMETHODIMP AgentResetChannel(long v, BSTR f, BSTR a, BSTR channel) noexcept override {
    return Record("AgentResetChannel", v, f, a, Narrow(channel));
  }
  STDMETHODIMP AgentApplicationExit(long v, BSTR f, BSTR a) noexcept override {
    return Record("AgentApplicationExit", v, f, a, "");
  }
  STDMETHODIMP AgentInstallOfflineChannel(long v, BSTR f, BSTR a) noexcept override {
    return Record("AgentInstallOfflineChannel", v, f, a, "");
  }

 private:
  friend class ComObject<FakeAgent, IRLDAgent>;
  explicit FakeAgent(Shared& shared) : shared_(shared) {}
  ~FakeAgent() override { ++shared_.destroyed; }

  HRESULT Record(const std::string& name, long version, BSTR flavor, BSTR appPath,
                 const std::string& rest) {
    EXPECT_EQ(version, shared_.expectedVersion) << name;
    EXPECT_EQ(Narrow(flavor), shared_.expectedFlavor) << name;
    EXPECT_NE(appPath, nullptr) << name;
    shared_.commands.push_back(name + "(" + rest + ")");
    if (shared_.onCommand) shared_.onCommand(name);
    const auto answer = shared_.answers.find(name);
    return answer == shared_.answers.end() ? S_OK : answer->second;
  }

  Shared& shared_;
};

class FakeNotifySource final
    : public ComObject<FakeNotifySource, IChNotify, IConnectionPointContainer> {
 public:
  STDMETHODIMP ConnectionCount(long* count) noexcept override {
    *count = static_cast<long>(point_.ConnectionCount());
    return S_OK;
  }
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) noexcept override {
    *point = nullptr;
    if (iid != DIID__IChNotifyEvents || !offersPoint) return CONNECT_E_NOCONNECTION;
    *point = &point_;
    point_.AddRef();
    return S_OK;
  }

  long Connections() {
    long count = 0;
    ConnectionCount(&count);
    return count;
  }
  // The first connected sink, as the agent would call it.
  ComPtr<IDispatch> Sink() {
    ComPtr<IDispatch> first;
    point_.ForEachSink([&](IUnknown& sink) {
      if (!first) first = ComPtr<IDispatch>(&static_cast<IDispatch&>(sink));
      return S_OK;
    });
    return first;
  }

  bool offersPoint = true;

 private:
  friend class ComObject<FakeNotifySource, IChNotify, IConnectionPointContainer>;
  FakeNotifySource() : point_(*this, DIID__IChNotifyEvents) {}
  ~FakeNotifySource() override = default;
  ConnectionPoint point_;
};

class FakeAgentBinding final : public AgentBinding {
 public:
  FakeAgentBinding() { ::CoCreateGuid(&agentClass); }

  HRESULT CreateAgent(IRLDAgent** agent) noexcept override {
    *agent = nullptr;
    ++created;
    RLU_RETURN_IF_FAILED(createResult);
    if (onCreate) onCreate();
    return FakeAgent::CreateInstance(nullptr, IID_IRLDAgent, reinterpret_cast<void**>(agent),
                                     shared);
  }
  HRESULT CreateNotifySource(IChNotify** source) noexcept override {
    *source = nullptr;
    ++sourcesCreated;
    RLU_RETURN_IF_FAILED(sourceResult);
    ComPtr<IChNotify> made;
    RLU_RETURN_IF_FAILED(FakeNotifySource::Create(&made));
    lastSource = ComPtr<FakeNotifySource>(static_cast<FakeNotifySource*>(made.get()));
    lastSource->offersPoint = sourceOffersPoint;
    *source = made.detach();
    return S_OK;
  }
  const CLSID& AgentClass() const noexcept override { return agentClass; }
  // The agent's own type library, read from the agent program beside the tests.
  HRESULT LoadEventTypeInfo(LCID, ITypeInfo** info) noexcept override {
    *info = nullptr;
    ++typeInfoLoads;
    RLU_RETURN_IF_FAILED(loadResult);
    const std::wstring path = Wide(ThisModuleFolder() + "RLDAgent.exe");
    ComPtr<ITypeLib> library;
    RLU_RETURN_IF_FAILED(::LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.put()));
    return library->GetTypeInfoOfGuid(DIID__IChNotifyEvents, info);
  }

  static std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
  }

  FakeAgent::Shared shared;
  CLSID agentClass{};
  HRESULT createResult = S_OK;
  int created = 0;
  // Runs inside a successful creation, as the agent's process would start.
  std::function<void()> onCreate;
  HRESULT sourceResult = S_OK;
  bool sourceOffersPoint = true;
  int sourcesCreated = 0;
  ComPtr<FakeNotifySource> lastSource;
  HRESULT loadResult = S_OK;
  int typeInfoLoads = 0;
};

class FakeWindowFinder final : public AgentWindowFinder {
 public:
  HWND Find(const char* className, const char* title) noexcept override {
    asked.push_back(std::string(className) + "/" + title);
    return window;
  }
  HWND window = reinterpret_cast<HWND>(0x1234);
  std::vector<std::string> asked;
};

class FakeClock final : public UpdateClock {
 public:
  void Wait(DWORD milliseconds) noexcept override {
    slept.push_back(milliseconds);
    if (onSleep) onSleep(slept.size());
  }
  std::vector<DWORD> slept;
  // Called with the number of sleeps so far.
  std::function<void(std::size_t)> onSleep;
};

class FakeUpdater final : public UpdaterLibrary {
 public:
  std::string Locate() override { return path; }
  bool IsTarnToBeForceApplied(const char* appPath) noexcept override {
    asked.push_back(appPath ? appPath : "(null)");
    return forced;
  }
  long CountOfRlInstances() noexcept override {
    ++counted;
    return instances ? instances() : 1;
  }
  std::string path;
  bool forced = false;
  std::vector<std::string> asked;
  // The export's answer; a missing library when not set.
  std::function<long()> instances;
  int counted = 0;
};

class FakeInternetCheck final : public InternetConnectionCheck {
 public:
  long Run(InternetCheckHost& host) noexcept override {
    hosts.push_back(&host);
    return answer;
  }
  long answer = 0;
  std::vector<InternetCheckHost*> hosts;
};

}  // namespace rlu::test
