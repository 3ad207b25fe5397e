/*
 * Turns calls on the service manager into console output and an exit code. Install, cancel and
 * reset hand their HRESULT to Answer, which reports either outcome; reset first resolves the
 * channel's name through FindChannel. Status takes three separate readings and shows what it got,
 * so it returns kExitOk even when no agent answers.
 */
#include "AgentCommands.h"

#include "ChannelCommands.h"
#include "Outcome.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"

namespace rlsvc {
namespace {

using rlu::Bstr;

// Reports a command's answer: the HRESULT in JSON, a line of text otherwise.
int Answer(const Output& output, const char* command, const std::string& what, HRESULT hr) {
  // Only failure codes stop here. Another success code, such as S_FALSE, counts as success and
  // appears by name in the output.
  if (FAILED(hr)) return output.Fail(ExitCodeFor(hr), what + " failed", hr);
  if (output.json()) {
    output.Write({{"command", command}, {"hresult", ResultHex(hr)}, {"name", ResultName(hr)}});
  } else {
    Print("%s: %s\n", what.c_str(), ResultName(hr).c_str());
  }
  return kExitOk;
}

}  // namespace

Json AgentStatusJson(IServiceManager* manager) {
  Bstr agentVersion, flavor, channel;
  long version = 0, mode = 0, state = 0;
  if (FAILED(manager->GetAgentStatus(agentVersion.put(), &version, flavor.put(), channel.put(),
                                     &mode, &state))) {
    // Becomes a JSON null, which ShowStatus tests with is_null to tell a missing agent from one
    // that reports zeros.
    return nullptr;
  }
  return {{"agentVersion", Utf8(agentVersion.get())},
          {"version", version},
          {"flavor", Utf8(flavor.get())},
          {"channel", Utf8(channel.get())},
          {"mode", mode},
          {"state", state}};
}

int ShowStatus(const OpenProduct& product, const Output& output) {
  IServiceManager* manager = product.manager.get();
  Bstr agentVersion;
  const HRESULT versionResult = manager->GetAgentVer(agentVersion.put());
  long busy = 0;
  manager->UpdateNowBusy(&busy);
  const Json status = AgentStatusJson(manager);
  if (output.json()) {
    output.Write({{"agentVersion", SUCCEEDED(versionResult) ? Utf8(agentVersion.get()) : nullptr},
                  {"busy", busy != 0},
                  {"running", !status.is_null()},
                  {"status", status}});
    return kExitOk;
  }
  if (SUCCEEDED(versionResult)) {
    Print("update agent version %s\n", Ansi(agentVersion.get()).c_str());
  } else {
    Print("update agent version unknown (%s)\n", ResultText(versionResult).c_str());
  }
  if (status.is_null()) {
    Print("no update agent is running\n");
  } else {
    // Reads back the object AgentStatusJson built, so the keys and types used here must be kept in
    // step with that function.
    Print("running: mode %ld, state %ld, product %ld %s, channel \"%s\"\n",
          status["mode"].get<long>(), status["state"].get<long>(), status["version"].get<long>(),
          status["flavor"].get<std::string>().c_str(),
          status["channel"].get<std::string>().c_str());
  }
  Print("%s\n", busy ? "busy: an update is in progress" : "idle");
  return kExitOk;
}

int InstallPending(const OpenProduct& product, const Output& output) {
  return Answer(output, "install", "Install", product.manager->Install());
}

int CancelUpdates(const OpenProduct& product, const Output& output) {
  return Answer(output, "cancel", "CancelUpdates", product.manager->CancelUpdates());
}

int ResetChannel(const OpenProduct& product, const Output& output, const std::string& channel) {
  std::string listed;
  // Passes no service pointer, because the reset needs only the listed name. A code other than
  // kExitOk has already been reported by FindChannel.
  if (const int code = FindChannel(product, output, channel, &listed, nullptr); code != kExitOk) {
    return code;
  }
  // The manager gets the spelling of the product's list, not the one typed on the command line,
  // and the message shows the same.
  return Answer(output, "reset", "ResetChannel(" + listed + ")",
                product.manager->ResetChannel(rlu::BstrFromAnsi(listed).get()));
}

}  // namespace rlsvc
