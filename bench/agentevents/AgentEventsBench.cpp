// One event of the update agent passed on to 1, 8 and 32 client sinks, beside as many raw calls
// into the agent's process in the same run. The agent program plays a scenario of many events
// for each UpdateNow; the service manager's sink receives each one across the process boundary
// and forwards it to every client sink. A last line shows what the thread guards add to one
// event to the 32 sinks, measured in process, beside what that event costs as a whole.
#include <objbase.h>
#include <oleauto.h>
#include <ocidl.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "RLDAgent_h.h"
#include "RLUServiceMgr_h.h"
#include "com/Bstr.h"
#include "com/ComApartment.h"
#include "com/EventSink.h"
#include "com/ComPtr.h"
#include "com/Handles.h"
#include "servicemanager/CServiceManager.h"
#include "servicemanager/ServiceManagerDependencies.h"

namespace {

constexpr DWORD kDeadlineMs = 30000;
constexpr char kScenarioKey[] = "Software\\Brenik\\RLUpdate\\RLDAgent";

// A client's sink: counts the events and signals the run's end.
class CountingSink final : public rlu::EventSink<CountingSink, DIID_IChannelEvents> {
 public:
  explicit CountingSink(HANDLE complete) : complete_(complete) {}
  long events = 0;

  // IDispatch:
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) noexcept override {
    ++events;
    // ChannelUpdatesComplete.
    if (id == 6 && complete_) ::SetEvent(complete_);
    return S_OK;
  }

 private:
  HANDLE complete_;
};

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

bool RunAgent(const std::string& argument) {
  std::string command = "\"" + ProgramFolder() + "RLDAgent.exe\" " + argument;
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return false;
  }
  rlu::UniqueHandle processHandle(process.hProcess);
  rlu::UniqueHandle thread(process.hThread);
  DWORD exitCode = 1;
  return ::WaitForSingleObject(process.hProcess, kDeadlineMs) == WAIT_OBJECT_0 &&
         ::GetExitCodeProcess(process.hProcess, &exitCode) && exitCode == 0;
}

bool AgentRegistered() {
  HKEY key = nullptr;
  const std::string path =
      "Software\\Classes\\CLSID\\{3F84234C-38F6-4E0D-A22B-4A1267724F9B}\\LocalServer32";
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  ::RegCloseKey(key);
  return true;
}

// The agent ends by itself once its last client has gone.
bool WaitForAgentToEnd() {
  const ULONGLONG deadline = ::GetTickCount64() + kDeadlineMs;
  while (::FindWindowA("RLUpdate", "RLUpdate")) {
    if (::GetTickCount64() > deadline) return false;
    ::Sleep(20);
  }
  return true;
}

bool SetScenario(const std::string& file) {
  HKEY key = nullptr;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, kScenarioKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const bool set =
      ::RegSetValueExA(key, "Scenario", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                       static_cast<DWORD>(file.size() + 1)) == ERROR_SUCCESS;
  ::RegCloseKey(key);
  return set;
}

void ClearScenario() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, kScenarioKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    ::RegDeleteValueA(key, "Scenario");
    ::RegCloseKey(key);
  }
}

// Serves the apartment (the events arrive as calls into it) until `event` is set.
bool Pump(HANDLE event) {
  HANDLE handles[] = {event};
  DWORD index = 0;
  return ::CoWaitForMultipleHandles(0, kDeadlineMs, 1, handles, &index) == S_OK;
}

// What the guards of the sink array and the interlocked reference counts cost one event: the
// event fired in process to the advised sinks, less the same calls made straight to them over a
// plain array (with the same copies of the texts for each sink), beside what the whole event
// costs when it comes from the agent's process. The difference also holds the firing's own
// bookkeeping, so the guards cost at most that.
void ReportGuardCost(CServiceManager& manager, const std::vector<rlu::ComPtr<IDispatch>>& sinks,
                     double perAgentEvent) {
  const rlu::Bstr channel(L"Bench");
  const rlu::Bstr text(L"Downloading Bench");
  const double fired =
      rlu::bench::Measure([&] { manager.Fire_ChannelStatus(channel.get(), text.get()); });
  const double straight = rlu::bench::Measure([&] {
    for (const rlu::ComPtr<IDispatch>& sink : sinks) {
      const rlu::ComPtr<IDispatch> held = sink;
      VARIANT arguments[2];
      arguments[0].vt = VT_BSTR;
      arguments[0].bstrVal = rlu::Bstr::CopyOf(text.get()).release();
      arguments[1].vt = VT_BSTR;
      arguments[1].bstrVal = rlu::Bstr::CopyOf(channel.get()).release();
      DISPPARAMS parameters = {arguments, nullptr, 2, 0};
      VARIANT result;
      ::VariantInit(&result);
      held->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, &result,
                   nullptr, nullptr);
      ::VariantClear(&result);
      ::VariantClear(&arguments[0]);
      ::VariantClear(&arguments[1]);
    }
  });
  const double guards = fired > straight ? fired - straight : 0.0;
  const std::string what = "thread guards of one event to " + std::to_string(sinks.size()) + " sinks";
  const std::string floorWhat = "the whole agent event to " + std::to_string(sinks.size());
  rlu::bench::Report(what.c_str(), guards, floorWhat.c_str(), perAgentEvent, "<= 0.05");
}

bool Run(int events) {
  const rlu::ComPtr<IServiceManager2> manager = [] {
    rlu::ComPtr<IServiceManager2> made;
    CServiceManager::CreateWithDependencies(rlu::ProductionServiceManagerDependencies(), nullptr,
                                            IID_IServiceManager2, made.put_void());
    return made;
  }();
  rlu::ComPtr<IConnectionPointContainer> container;
  rlu::ComPtr<IConnectionPoint> point;
  if (!manager || FAILED(manager.as(&container)) ||
      FAILED(container->FindConnectionPoint(DIID_IChannelEvents, point.put()))) {
    std::printf("the service manager has no event connection point\n");
    return false;
  }
  rlu::UniqueHandle complete(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
  const rlu::Bstr channels(L"cmd=importrlcfileonly~Bench");
  const auto update = [&] {
    const HRESULT hr = manager->UpdateNow(channels.get());
    if (FAILED(hr)) {
      std::printf("UpdateNow answers 0x%08lx\n", static_cast<unsigned long>(hr));
      return false;
    }
    return Pump(complete.get());
  };
  std::vector<rlu::ComPtr<IDispatch>> sinks;
  std::vector<DWORD> cookies;
  bool ok = true;
  const auto adviseUpTo = [&](int wanted) {
    while (ok && static_cast<int>(sinks.size()) < wanted) {
      rlu::ComPtr<IDispatch> sink;
      // Only the first sink ends the wait; every sink counts the same calls.
      CountingSink::CreateInstance(nullptr, IID_IDispatch, sink.put_void(),
                                   sinks.empty() ? complete.get() : nullptr);
      DWORD cookie = 0;
      ok = sink && SUCCEEDED(point->Advise(sink.get(), &cookie));
      sinks.push_back(sink);
      cookies.push_back(cookie);
    }
  };
  // The first run starts the agent and connects the service manager's own sink.
  adviseUpTo(1);
  ok = ok && update();

  rlu::ComPtr<IChNotify> notify;
  ok = ok && SUCCEEDED(::CoCreateInstance(CLSID_ChNotify, nullptr, CLSCTX_LOCAL_SERVER,
                                          IID_IChNotify, notify.put_void()));
  double perEventToAll = 0;
  for (const int wanted : {1, 8, 32}) {
    adviseUpTo(wanted);
    if (!ok) break;
    // Every event of the scenario and the closing one.
    const double perEvent =
        rlu::bench::MeasureEach([] {}, [&] { ok = update() && ok; }) / (events + 1);
    const double perCall = rlu::bench::Measure([&] {
      long count = 0;
      notify->ConnectionCount(&count);
    });
    const std::string what = "one agent event to " + std::to_string(wanted) + " client sinks";
    const std::string floorWhat = std::to_string(wanted) + " raw cross-process calls";
    rlu::bench::Report(what.c_str(), perEvent, floorWhat.c_str(), perCall * wanted, "<= 1.5");
    perEventToAll = perEvent;
  }
  if (ok) ReportGuardCost(*static_cast<CServiceManager*>(manager.get()), sinks, perEventToAll);
  for (size_t i = 0; i < cookies.size(); ++i) {
    if (cookies[i]) point->Unadvise(cookies[i]);
  }
  manager->GoodbyKiss();
  if (!ok) std::printf("an update run of the agent failed\n");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  rlu::bench::ParseArguments(argc, argv);
  const rlu::ComApartment apartment;
  if (FAILED(apartment.result())) return 1;
  if (::FindWindowA("RLUpdate", "RLUpdate")) {
    std::printf("an update agent runs already; no measurement\n");
    return 1;
  }
  const int events = rlu::bench::OnceOnly() ? 3 : 200;
  char temp[MAX_PATH];
  ::GetTempPathA(MAX_PATH, temp);
  const std::string scenario =
      std::string(temp) + "rlu-bench-agent-" + std::to_string(::GetCurrentProcessId()) + ".txt";
  std::string text = "watchdog 120000\n[AgentUpdateNow]\n";
  for (int i = 0; i < events; ++i) text += "event 1 Bench 100 \"Downloading Bench\"\n";
  text += "event 1 \"\" 15522 \"All updates complete\"\n";
  FILE* out = std::fopen(scenario.c_str(), "wb");
  const bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (out) std::fclose(out);

  const bool registeredBefore = AgentRegistered();
  bool ok = written && (registeredBefore || RunAgent("/RegServer")) && SetScenario(scenario);
  if (ok) ok = Run(events);
  ClearScenario();
  ok = WaitForAgentToEnd() && ok;
  if (!registeredBefore) RunAgent("/UnregServer");
  ::DeleteFileA(scenario.c_str());
  return ok ? 0 : 1;
}
