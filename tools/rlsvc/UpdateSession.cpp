#include "UpdateSession.h"

#include <objbase.h>
#include <ocidl.h>

#include <algorithm>
#include <cstdio>

#include "AgentCommands.h"
#include "ChannelCommands.h"
#include "ChannelEventsPrinter.h"
#include "CtrlC.h"
#include "Outcome.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "com/Handles.h"

namespace rlsvc {
namespace {

using rlu::Bstr;
using rlu::ComPtr;

constexpr DWORD kAgentEndDeadlineMs = 10000;
// After CancelUpdates the agent must reach its idle state within this long.
constexpr ULONGLONG kCancelDeadlineMs = 15000;
constexpr DWORD kIdlePollMs = 100;
// The channels of one request, as the application lists them.
constexpr char kListSeparator = '~';
// Class and title of the window the update agent keeps while its process runs.
constexpr char kAgentWindow[] = "RLUpdate";
constexpr long kIdleState = 1;

// A sink connected to the service manager's IChannelEvents for the object's lifetime.
class EventConnection {
 public:
  EventConnection() = default;
  ~EventConnection() {
    if (point_) point_->Unadvise(cookie_);
  }
  EventConnection(const EventConnection&) = delete;
  EventConnection& operator=(const EventConnection&) = delete;

  HRESULT Advise(IServiceManager* manager, IUnknown* sink) {
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = manager->QueryInterface(IID_IConnectionPointContainer, container.put_void());
    if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(DIID_IChannelEvents, point_.put());
    if (SUCCEEDED(hr)) hr = point_->Advise(sink, &cookie_);
    if (FAILED(hr)) point_ = nullptr;
    return hr;
  }

 private:
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

enum class RunEnd { Complete, TimedOut, Interrupted };

// The run's Ctrl+C signal, raised too when the output has gone: nobody is told any more.
const CtrlCSignal* g_run = nullptr;

constexpr char kSecondPress[] =
    "rlsvc: second Ctrl+C: ended without waiting for the update agent (it may still be "
    "cancelling)\n";

// Serves the apartment (the agent's events arrive as calls into it) until one of the handles is
// signalled or the deadline has passed: the index of the handle, or -1.
int ServeUntil(const HANDLE* handles, DWORD count, DWORD deadlineMs) {
  DWORD index = 0;
  const HRESULT hr =
      ::CoWaitForMultipleHandles(0, deadlineMs, count, const_cast<HANDLE*>(handles), &index);
  return hr == S_OK ? static_cast<int>(index) : -1;
}

// The running update agent's process, found by its window; none when no agent runs.
rlu::UniqueHandle AgentProcess() {
  const HWND window = ::FindWindowA(kAgentWindow, kAgentWindow);
  DWORD id = 0;
  if (!window || !::GetWindowThreadProcessId(window, &id)) return rlu::UniqueHandle();
  return rlu::UniqueHandle(
      ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
}

void PrintAgentStatus(const Output& output, IServiceManager* manager) {
  if (output.json()) return;
  const Json status = AgentStatusJson(manager);
  if (status.is_null()) {
    Print("no agent status\n");
    return;
  }
  long busy = 0;
  manager->UpdateNowBusy(&busy);
  Print("agent %s: mode %ld, state %ld, product %ld %s, channel \"%s\" (%s)\n",
        status["agentVersion"].get<std::string>().c_str(), status["mode"].get<long>(),
        status["state"].get<long>(), status["version"].get<long>(),
        status["flavor"].get<std::string>().c_str(), status["channel"].get<std::string>().c_str(),
        busy ? "busy" : "idle");
}

// What NewData and InstallPending say for each channel (and, in JSON, its error code).
Json Pending(const Output& output, IServiceManager* manager,
             const std::vector<std::string>& channels) {
  Json list = Json::array();
  for (const std::string& channel : channels) {
    const Bstr name = rlu::BstrFromAnsi(channel);
    Bstr date;
    long pending = 0;
    int error = 0;
    manager->NewData(name.get(), date.put());
    manager->InstallPending(name.get(), &pending);
    manager->Error(name.get(), &error);
    output.Text("  %-10s new data: %-20s install pending: %s\n", channel.c_str(),
                date.empty() ? "none" : Ansi(date.get()).c_str(), pending ? "yes" : "no");
    list.push_back({{"channel", Utf8(channel)},
                    {"newData", date.empty() ? Json(nullptr) : Utf8(date.get())},
                    {"installPending", pending != 0},
                    {"error", error}});
  }
  return list;
}

// Prints the answer of a call.
HRESULT Report(const Output& output, const char* call, HRESULT hr) {
  output.Text("%s: %s\n", call, ResultText(hr).c_str());
  return hr;
}

// Waits, serving the apartment, until the agent reports its idle state; false at the deadline.
bool WaitForIdle(IServiceManager* manager, HANDLE complete) {
  const ULONGLONG deadline = ::GetTickCount64() + kCancelDeadlineMs;
  for (;;) {
    const Json status = AgentStatusJson(manager);
    // No status block: the agent has gone, which is idle too.
    if (status.is_null() || status["state"].get<long>() == kIdleState) return true;
    if (::GetTickCount64() >= deadline) return false;
    ServeUntil(&complete, 1, kIdlePollMs);
  }
}

}  // namespace

int Update(OpenProduct& product, const Output& output, const UpdateRequest& request) {
  // Every channel is checked before anything is asked of the agent; one named twice is asked
  // for once.
  std::vector<std::string> channels;
  for (const std::string& channel : request.channels) {
    std::string listed;
    if (const int code = FindChannel(product, output, channel, &listed, nullptr); code != kExitOk) {
      return code;
    }
    if (std::find(channels.begin(), channels.end(), listed) == channels.end()) {
      channels.push_back(listed);
    }
  }
  IServiceManager* manager = product.manager.get();
  const rlu::UniqueHandle complete(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ComPtr<IDispatch> sink;
  if (!complete || FAILED(ChannelEventsPrinter::Create(&sink, channels, complete.get(), &output))) {
    return output.Fail(kExitFailed, "cannot create the event sink", E_OUTOFMEMORY);
  }
  auto* printer = static_cast<ChannelEventsPrinter*>(sink.get());
  CtrlCSignal ctrlC;
  g_run = &ctrlC;
  OnOutputLost([] {
    if (g_run) g_run->Raise();
  });
  struct Forget {
    ~Forget() {
      OnOutputLost(nullptr);
      g_run = nullptr;
    }
  } forget;

  Json summary = {{"summary", true}, {"channels", channels}};
  int exitCode = kExitOk;
  std::string failure;
  HRESULT failureResult = S_OK;
  rlu::UniqueHandle agent;
  {
    EventConnection connection;
    const HRESULT advised = connection.Advise(manager, sink.get());
    if (FAILED(advised)) {
      return output.Fail(kExitFailed, "cannot receive the update events", advised);
    }

    std::string list;
    for (const std::string& channel : channels) {
      if (!list.empty()) list += kListSeparator;
      list += channel;
    }
    // UpdateNow starts the update agent and answers once it took the request; it cannot be
    // interrupted, but its time counts against --timeout.
    output.Text("starting the update agent and asking for %s (at most %lu s in all)...\n",
                list.c_str(), request.timeoutSeconds);
    const ULONGLONG asked = ::GetTickCount64();
    const HRESULT requested = manager->UpdateNow(rlu::BstrFromAnsi(list).get());
    printer->Start();
    output.Text("UpdateNow(\"%s\"): %s after %.3f s\n", list.c_str(), ResultText(requested).c_str(),
                static_cast<double>(::GetTickCount64() - asked) / 1000.0);
    summary["updateNow"] = ResultHex(requested);
    RunEnd end = RunEnd::Complete;
    if (FAILED(requested)) {
      exitCode = ExitCodeFor(requested);
      failure = "UpdateNow failed";
      failureResult = requested;
    } else {
      agent = AgentProcess();
      PrintAgentStatus(output, manager);
      output.Text("events since UpdateNow answered (at most %lu s):\n", request.timeoutSeconds);
      const HANDLE handles[] = {complete.get(), ctrlC.event()};
      const DWORD count = ctrlC.event() ? 2 : 1;
      const ULONGLONG spent = ::GetTickCount64() - asked;
      const ULONGLONG allowed = request.timeoutSeconds * 1000ULL;
      const int signalled = OutputLost() ? 1
                            : spent >= allowed
                                ? -1
                                : ServeUntil(handles, count, static_cast<DWORD>(allowed - spent));
      end = signalled == 0   ? RunEnd::Complete
            : signalled == 1 ? RunEnd::Interrupted
                             : RunEnd::TimedOut;
      if (end != RunEnd::Complete) {
        ctrlC.ArmSecondPress(kSecondPress);
        output.Text(end == RunEnd::Interrupted ? "interrupted: cancelling the update"
                                               : "no ChannelUpdatesComplete within %lu s: "
                                                 "cancelling the update",
                    request.timeoutSeconds);
        output.Text(
            " and waiting up to %llu s for the agent to stop (Ctrl+C again ends rlsvc at "
            "once)\n",
            kCancelDeadlineMs / 1000);
        const HRESULT cancelled = Report(output, "CancelUpdates", manager->CancelUpdates());
        summary["cancelUpdates"] = ResultHex(cancelled);
        const bool idle = SUCCEEDED(cancelled) && WaitForIdle(manager, complete.get());
        summary["agentIdle"] = idle;
        if (!idle) output.Text("the update agent did not become idle\n");
        exitCode = end == RunEnd::Interrupted && !OutputLost() ? kExitCancelled : kExitFailed;
        failure = OutputLost() ? "the output could not be written: the update was cancelled"
                  : end == RunEnd::Interrupted
                      ? "the update was cancelled"
                      : "the update did not complete within " +
                            std::to_string(request.timeoutSeconds) + " s and was cancelled";
      } else if (!printer->failed().empty()) {
        exitCode = kExitFailed;
        failure = "the update reported errors for " + std::to_string(printer->failed().size()) +
                  " channel(s)";
      }
      PrintAgentStatus(output, manager);
    }
    summary["completed"] = SUCCEEDED(requested) && end == RunEnd::Complete;
    summary["timedOut"] = end == RunEnd::TimedOut;
    summary["cancelled"] = end == RunEnd::Interrupted;

    if (SUCCEEDED(requested)) {
      output.Text("what is pending:\n");
      summary["pending"] = Pending(output, manager, channels);
    }
    // Only a run that went through is installed, and only then does the application leave.
    if (exitCode == kExitOk) {
      if (request.install) {
        const HRESULT installed = Report(output, "Install", manager->Install());
        summary["install"] = ResultHex(installed);
        if (FAILED(installed)) {
          exitCode = ExitCodeFor(installed);
          failure = "Install failed";
          failureResult = installed;
        } else {
          output.Text("what is pending now:\n");
          summary["pending"] = Pending(output, manager, channels);
        }
      }
      const HRESULT left = Report(output, "ApplicationExit", manager->ApplicationExit());
      summary["applicationExit"] = ResultHex(left);
    }
    Report(output, "GoodbyKiss", manager->GoodbyKiss());
  }
  summary["exitCode"] = exitCode;
  if (output.json()) output.Write(summary);
  if (exitCode != kExitOk) {
    if (FAILED(failureResult)) {
      output.Fail(exitCode, failure, failureResult);
    } else {
      output.Fail(exitCode, failure);
    }
  }
  // The agent ends once its last client has let go of it.
  product.manager = nullptr;
  sink = nullptr;
  if (agent) {
    const HANDLE process = agent.get();
    if (ServeUntil(&process, 1, kAgentEndDeadlineMs) == 0) {
      DWORD code = 0;
      ::GetExitCodeProcess(agent.get(), &code);
      output.Text("the update agent has ended (exit code %lu)\n", code);
    } else {
      output.Text("the update agent did not end within %lu s\n", kAgentEndDeadlineMs / 1000);
    }
  }
  return exitCode;
}

}  // namespace rlsvc
