#include "UpdateSession.h"

#include <objbase.h>
#include <ocidl.h>

#include <cstdio>

#include "ChannelEventsPrinter.h"
#include "Product.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "com/Handles.h"

namespace rlsvc {
namespace {

using rlu::Bstr;
using rlu::ComPtr;

constexpr DWORD kRunDeadlineMs = 30000;
constexpr DWORD kAgentEndDeadlineMs = 10000;
// The channels of one request, as the application lists them.
constexpr char kListSeparator = '~';
// Class and title of the window the update agent keeps while its process runs.
constexpr char kAgentWindow[] = "RLUpdate";

// A sink connected to the service manager's IChannelEvents for the object's lifetime.
class EventConnection {
 public:
  EventConnection() = default;
  ~EventConnection() {
    if (point_) point_->Unadvise(cookie_);
  }
  EventConnection(const EventConnection&) = delete;
  EventConnection& operator=(const EventConnection&) = delete;

  HRESULT Advise(const ComPtr<IServiceManager>& manager, IUnknown* sink) {
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = manager.as(&container);
    if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(DIID_IChannelEvents, point_.put());
    if (SUCCEEDED(hr)) hr = point_->Advise(sink, &cookie_);
    if (FAILED(hr)) point_ = nullptr;
    return hr;
  }

 private:
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

// Serves the apartment (the agent's events arrive as calls into it) until the handle is signalled
// or the deadline has passed; true when it was signalled.
bool ServeUntil(HANDLE handle, DWORD deadlineMs) {
  DWORD index = 0;
  return ::CoWaitForMultipleHandles(0, deadlineMs, 1, &handle, &index) == S_OK;
}

// The running update agent's process, found by its window; none when no agent runs.
rlu::UniqueHandle AgentProcess() {
  const HWND window = ::FindWindowA(kAgentWindow, kAgentWindow);
  DWORD id = 0;
  if (!window || !::GetWindowThreadProcessId(window, &id)) return rlu::UniqueHandle();
  return rlu::UniqueHandle(
      ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
}

void PrintAgentStatus(IServiceManager* manager) {
  Bstr agentVersion, flavor, channel;
  long version = 0, mode = 0, state = 0;
  const HRESULT hr = manager->GetAgentStatus(agentVersion.put(), &version, flavor.put(),
                                             channel.put(), &mode, &state);
  if (FAILED(hr)) {
    std::printf("no agent status (%s)\n", ResultText(hr).c_str());
    return;
  }
  long busy = 0;
  manager->UpdateNowBusy(&busy);
  std::printf("agent %s: mode %ld, state %ld, product %ld %s, channel \"%s\" (%s)\n",
              Text(agentVersion).c_str(), mode, state, version, Text(flavor).c_str(),
              Text(channel).c_str(), busy ? "busy" : "idle");
}

void PrintPending(IServiceManager* manager, const std::vector<std::string>& channels) {
  for (const std::string& channel : channels) {
    const Bstr name = rlu::BstrFromAnsi(channel);
    Bstr date;
    long pending = 0;
    const HRESULT dated = manager->NewData(name.get(), date.put());
    const HRESULT asked = manager->InstallPending(name.get(), &pending);
    std::printf("  %-10s new data: %-20s install pending: %s\n", channel.c_str(),
                FAILED(dated)  ? ResultText(dated).c_str()
                : date.empty() ? "none"
                               : Text(date).c_str(),
                FAILED(asked) ? ResultText(asked).c_str()
                : pending     ? "yes"
                              : "no");
  }
}

// Prints the answer of a call; true when it succeeded.
bool Report(const char* call, HRESULT hr) {
  std::printf("%s: %s\n", call, ResultText(hr).c_str());
  std::fflush(stdout);
  return SUCCEEDED(hr);
}

}  // namespace

int Update(const char* version, const char* flavor, const char* appPath,
           const std::vector<std::string>& channels) {
  ComPtr<IServiceManager> manager = OpenProduct(version, flavor, appPath);
  if (!manager) return 1;
  const rlu::UniqueHandle complete(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ComPtr<IDispatch> sink;
  if (!complete || FAILED(ChannelEventsPrinter::Create(&sink, channels, complete.get()))) {
    std::fprintf(stderr, "cannot create the event sink\n");
    return 1;
  }
  auto* printer = static_cast<ChannelEventsPrinter*>(sink.get());

  bool ok = true;
  rlu::UniqueHandle agent;
  {
    EventConnection connection;
    if (!Report("Advise(IChannelEvents)", connection.Advise(manager, sink.get()))) return 1;

    std::string list;
    for (const std::string& channel : channels) {
      if (!list.empty()) list += kListSeparator;
      list += channel;
    }
    const ULONGLONG asked = ::GetTickCount64();
    const HRESULT requested = manager->UpdateNow(rlu::BstrFromAnsi(list).get());
    printer->Start();
    std::printf("UpdateNow(\"%s\"): %s after %.3f s\n", list.c_str(), ResultText(requested).c_str(),
                static_cast<double>(::GetTickCount64() - asked) / 1000.0);
    ok = SUCCEEDED(requested);
    if (ok) {
      agent = AgentProcess();
      PrintAgentStatus(manager.get());
      std::printf("events since UpdateNow answered (at most %lu s):\n", kRunDeadlineMs / 1000);
      std::fflush(stdout);
      if (!ServeUntil(complete.get(), kRunDeadlineMs)) {
        std::printf("no ChannelUpdatesComplete within %lu s\n", kRunDeadlineMs / 1000);
        ok = false;
      }
      PrintAgentStatus(manager.get());
    }

    std::printf("what is pending:\n");
    PrintPending(manager.get(), channels);
    if (Report("Install", manager->Install())) {
      std::printf("what is pending now:\n");
      PrintPending(manager.get(), channels);
    } else {
      ok = false;
    }
    ok = Report("ApplicationExit", manager->ApplicationExit()) && ok;
    ok = Report("GoodbyKiss", manager->GoodbyKiss()) && ok;
  }
  // The agent ends once its last client has let go of it.
  manager = nullptr;
  sink = nullptr;
  if (agent) {
    if (ServeUntil(agent.get(), kAgentEndDeadlineMs)) {
      DWORD code = 0;
      ::GetExitCodeProcess(agent.get(), &code);
      std::printf("the update agent has ended (exit code %lu)\n", code);
    } else {
      std::printf("the update agent did not end within %lu s\n", kAgentEndDeadlineMs / 1000);
      ok = false;
    }
  }
  return ok ? 0 : 1;
}

}  // namespace rlsvc
