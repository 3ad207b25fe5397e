#include "AgentServer.h"

#include <oleauto.h>

#include <functional>

#include "AgentVersion.h"
#include "CChNotify.h"
#include "CInstallInfo.h"
#include "CRLDAgent.h"
#include "ChannelDownload.h"
#include "InstallInfoIds.h"
#include "InstallPendingFlags.h"
#include "com/AnsiText.h"
#include "com/ClassFactory.h"
#include "com/ComPtr.h"
#include "com/HResult.h"
#include "com/ModuleLock.h"
#include "com/Variant.h"

namespace rld {
namespace {

// The dispids of _IChNotifyEvents: a channel's status, a channel's download complete.
constexpr DISPID kStatusEvent = 1;
constexpr DISPID kDownloadCompleteEvent = 2;
// The status a channel gets instead of its download when its download folder is locked.
constexpr long kFolderLockedCode = 15530;
constexpr char kFolderLockedText[] = "Download folder locked by another process";

void Trace(const std::string& text) { ::OutputDebugStringA(("RLDAgent: " + text + "\n").c_str()); }

}  // namespace

AgentServer::AgentServer(HINSTANCE instance, LoadedScenario loaded)
    : instance_(instance),
      loaded_(std::move(loaded)),
      sources_([this] { window_.PostExitCheck(); }),
      player_(*this, [this](DWORD delayMs) { window_.ArmStepTimer(delayMs); }) {}

AgentServer::~AgentServer() {
  classes_.RevokeAll();
  RevokeRunning();
}

HRESULT AgentServer::Start() {
  const Scenario& scenario = loaded_.scenario;
  const rlu::StatusObjectNames names =
      scenario.statusSection.empty()
          ? rlu::GlobalStatusObjectNames()
          : rlu::StatusObjectNames{scenario.statusSection.c_str(), scenario.statusMutex.c_str()};
  RLU_RETURN_IF_FAILED(writer_.Create(names));
  rlu::SetStatusText(block_.agentVersion, RLD_AGENT_VERSION_TEXT);
  block_.updateMode = 0;
  block_.updateState = 1;
  RLU_RETURN_IF_FAILED(writer_.Write(block_));
  RLU_RETURN_IF_FAILED(window_.Create(instance_, this));
  RLU_RETURN_IF_FAILED(watchdog_.Start(scenario.watchdogMs, [this] { window_.PostDeadline(); }));
  if (FAILED(loaded_.error)) Trace(loaded_.problem);
  player_.Enqueue(scenario.start, CommandArguments{});
  const HRESULT hr = RegisterClasses();
  return SUCCEEDED(hr) ? classes_.Resume() : hr;
}

HRESULT AgentServer::RegisterClasses() {
  using Creator = std::function<HRESULT(IUnknown * outer, REFIID iid, void** out)>;
  using Unlocked = std::function<void()>;
  // The class objects are called on the server's one apartment thread only.
  const Unlocked unlocked = [this] { window_.PostExitCheck(); };
  const std::pair<const CLSID*, Creator> classes[] = {
      {&CLSID_RLDAgent,
       [this](IUnknown* outer, REFIID iid, void** out) {
         served_ = true;
         return rlu::Make<CRLDAgent>(outer, iid, out, static_cast<AgentCommands*>(this));
       }},
      {&CLSID_ChNotify,
       [this](IUnknown* outer, REFIID iid, void** out) {
         served_ = true;
         return rlu::Make<CChNotify>(outer, iid, out, &sources_);
       }},
  };
  for (const auto& [clsid, creator] : classes) {
    rlu::ComPtr<IClassFactory> factory =
        rlu::ComPtr<IClassFactory>::Attach(new rlu::ClassFactory<Creator, Unlocked>(
            creator, {.lifetime = rlu::FactoryLifetime::Registered}, unlocked));
    const HRESULT hr = classes_.Register(*clsid, factory.get());
    if (FAILED(hr)) {
      classes_.RevokeAll();
      return hr;
    }
  }
  return S_OK;
}

HRESULT AgentServer::Command(const std::string& name, const CommandArguments& args,
                             const std::vector<std::string>& logged) {
  LogCommand(name, logged);
  RLU_RETURN_IF_FAILED(loaded_.error);
  const auto found = loaded_.scenario.commands.find(name);
  if (found == loaded_.scenario.commands.end()) return S_OK;
  const CommandScript& script = found->second;
  if (script.cancelPending) player_.Clear();
  // Steps due at once play before the answer, so the caller finds their status on return.
  player_.Enqueue(script.steps, args);
  return script.result;
}

void AgentServer::PlayStep(const Step& step, const CommandArguments& args) {
  switch (step.kind) {
    case StepKind::Status:
      PlayStatus(step.status, args);
      break;
    case StepKind::Event:
      PlayEvent(step, args);
      break;
    case StepKind::Pending: {
      const std::string channel = FillPlaceholders(step.channel, args);
      if (FAILED(SetInstallPendingFlag(channel, step.flag))) {
        Trace("cannot set the install-pending flag of " + channel);
      }
      break;
    }
    case StepKind::Running:
      PlayRunning(FillPlaceholders(step.channel, args), step.flag);
      break;
    case StepKind::Vanish:
      EndAtOnce(kVanishExitCode);
      break;
  }
}

void AgentServer::PlayStatus(const StatusChange& change, const CommandArguments& args) {
  rlu::GlobalStatusBlock next = block_;
  const auto number = [&](const std::optional<std::string>& value, uint32_t* field) {
    if (value) *field = static_cast<uint32_t>(FillNumber(*value, args));
  };
  const auto text = [&](const std::optional<std::string>& value, char(&field)[32],
                        const char* name) {
    if (!value) return;
    const std::string filled = FillPlaceholders(*value, args);
    // Refused rather than cut: a reader must never see a text that was not written.
    if (!rlu::SetStatusText(field, filled))
      Trace(std::string(name) + " '" + filled + "' does not fit the status block");
  };
  number(change.mode, &next.updateMode);
  number(change.state, &next.updateState);
  number(change.version, &next.productVersion);
  text(change.channel, next.channel, "channel");
  text(change.flavor, next.flavor, "flavor");
  text(change.agent, next.agentVersion, "agent version");
  const HRESULT hr = writer_.Write(next);
  if (SUCCEEDED(hr)) {
    block_ = next;
  } else {
    Trace("cannot write the status block");
  }
}

void AgentServer::PlayEvent(const Step& step, const CommandArguments& args) {
  // A channel's download completing: the marker is the agent's to write, and a channel whose
  // download folder another process has locked is not downloaded at all.
  if (step.dispid == kDownloadCompleteEvent && step.arguments.size() == 1 &&
      !step.arguments[0].isLong) {
    const std::string channel = FillPlaceholders(step.arguments[0].text, args);
    if (CompleteChannelDownload(args, channel) == DownloadOutcome::kFolderLocked) {
      Trace("the download folder of " + channel + " is locked by another process");
      // In declaration order: channel, code, text.
      rlu::VariantArray status;
      status.reserve(3);
      VARIANT& name = status.append();
      name.bstrVal = rlu::BstrFromAnsi(channel).release();
      name.vt = VT_BSTR;
      VARIANT& code = status.append();
      code.lVal = kFolderLockedCode;
      code.vt = VT_I4;
      VARIANT& text = status.append();
      text.bstrVal = rlu::BstrFromAnsi(kFolderLockedText).release();
      text.vt = VT_BSTR;
      sources_.Fire(kStatusEvent, status.values());
      return;
    }
  }
  // Cleared together however the firing ends.
  rlu::VariantArray event;
  event.reserve(step.arguments.size());
  for (const EventArgument& argument : step.arguments) {
    if (argument.isLong) {
      const long number =
          IsNumericPlaceholder(argument.text) ? FillNumber(argument.text, args) : argument.value;
      VARIANT& value = event.append();
      value.lVal = number;
      value.vt = VT_I4;
    } else {
      rlu::Bstr text = rlu::BstrFromAnsi(FillPlaceholders(argument.text, args));
      VARIANT& value = event.append();
      value.bstrVal = text.release();
      value.vt = VT_BSTR;
    }
  }
  sources_.Fire(step.dispid, event.values());
}

void AgentServer::PlayRunning(const std::string& channel, bool on) {
  const auto found = running_.find(channel);
  if (found != running_.end()) {
    ::RevokeActiveObject(found->second, nullptr);
    running_.erase(found);
  }
  if (!on) return;
  if (!IsInstallInfoChannel(channel)) {
    Trace("'" + channel + "' cannot name an install-info object");
    return;
  }
  rlu::ComPtr<IRLDInstallInfo> object;
  DWORD cookie = 0;
  HRESULT hr = CInstallInfo::Create(&object, channel);
  if (SUCCEEDED(hr)) {
    hr = ::RegisterActiveObject(object.get(), InstallInfoClsid(channel), ACTIVEOBJECT_STRONG,
                                &cookie);
  }
  if (SUCCEEDED(hr)) {
    running_[channel] = cookie;
  } else {
    Trace("cannot publish the running install-info object of " + channel);
  }
}

void AgentServer::RevokeRunning() noexcept {
  for (const auto& [channel, cookie] : running_) ::RevokeActiveObject(cookie, nullptr);
  running_.clear();
}

// As a crash would: the window and the status section go with the process, and calls on its
// objects fail. Only the class objects and running objects are withdrawn first, as Windows' COM
// notices a dead server by itself and Wine's would go on handing it out to every later client.
void AgentServer::EndAtOnce(UINT exitCode) noexcept {
  classes_.RevokeAll();
  RevokeRunning();
  ::TerminateProcess(::GetCurrentProcess(), exitCode);
}

void AgentServer::LogCommand(const std::string& name, const std::vector<std::string>& logged) {
  const std::string& path = loaded_.scenario.logPath;
  if (path.empty()) return;
  std::string line = name;
  for (const std::string& argument : logged) line += "\t" + argument;
  line += "\r\n";
  rlu::UniqueFileHandle file(::CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (!file ||
      !::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
    Trace("cannot append to the command log " + path);
  }
}

void AgentServer::OnStepTimer() {
  player_.Run();
  if (player_.Idle()) window_.PostExitCheck();
}

bool AgentServer::MayEnd() const noexcept {
  // The running objects the scenario published hold locks of their own; they are no clients.
  return served_ && player_.Idle() &&
         rlu::module::LockCount() == static_cast<long>(running_.size());
}

void AgentServer::OnExitCheck() {
  if (!MayEnd()) return;
  classes_.RevokeAll();
  // A client may have been given an object just before the classes went.
  if (!MayEnd()) {
    if (FAILED(RegisterClasses()) || FAILED(classes_.Resume())) ::PostQuitMessage(1);
    return;
  }
  RevokeRunning();
  ::PostQuitMessage(0);
}

void AgentServer::OnDeadline() { EndAtOnce(Watchdog::kExitCode); }

void AgentServer::OnClose() {
  // Clients or not: their calls fail from now on, and the classes go first so that no one is
  // handed an object of a server on its way out.
  classes_.RevokeAll();
  RevokeRunning();
  ::PostQuitMessage(0);
}

}  // namespace rld
