// rlsvc: the update channels of an installed Ravenledge product from the command line, through
// the registered service manager. `rlsvc --help` lists the commands and the exit codes.
#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AgentCommands.h"
#include "ChannelCommands.h"
#include "CommandLine.h"
#include "Describe.h"
#include "LockCommand.h"
#include "Outcome.h"
#include "Output.h"
#include "Product.h"
#include "UpdateSession.h"

namespace {

using namespace rlsvc;

int ListProducts(const Output& output) {
  const std::vector<Installation> installations = FindInstallations();
  if (output.json()) {
    Json list = Json::array();
    for (const Installation& installation : installations) {
      list.push_back(InstallationJson(installation));
    }
    output.Write({{"products", list}});
    return kExitOk;
  }
  if (installations.empty())
    std::printf("no installations under HKEY_LOCAL_MACHINE\\Software\\Brenik\\Ravenledge\n");
  for (const Installation& installation : installations) {
    std::printf("%ld/%s\n  data path:    %s\n  channel file: %s\n", installation.version,
                installation.flavor.c_str(), installation.dataPath.c_str(),
                installation.channelFile.c_str());
    if (!installation.appPath.empty()) {
      std::printf("  application:  %s\n", installation.appPath.c_str());
    }
  }
  return kExitOk;
}

int RunProductCommand(const Options& options, const Output& output) {
  OpenProduct product;
  if (const int code = Open(options, output, &product); code != kExitOk) return code;
  const std::string& command = options.command;
  const std::vector<std::string>& arguments = options.arguments;
  if (command == "channels") return ListChannels(product, output);
  if (command == "show") return ShowChannel(product, output, arguments[0]);
  if (command == "set")
    return SetChannel(product, output, arguments[0], arguments[1], arguments[2]);
  if (command == "status") return ShowStatus(product, output);
  if (command == "install") return InstallPending(product, output);
  if (command == "cancel") return CancelUpdates(product, output);
  if (command == "reset") return ResetChannel(product, output, arguments[0]);
  if (command == "lock") {
    return HoldChannelLock(product, output, arguments[0], options.timeoutSeconds);
  }
  return Update(product, output, {arguments, options.install, options.timeoutSeconds});
}

int Run(const Options& options, const Output& output) {
  if (options.command == "products") return ListProducts(output);
  if (options.command == "describe") return Describe(output);
  return RunProductCommand(options, output);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  const std::vector<std::string> words(argv + 1, argv + argc);
  const bool valid = ParseCommandLine(words, &options, &error);
  if (options.help && valid) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  // A bad command line is reported as JSON too when --json is anywhere on it.
  bool json = options.json;
  for (const std::string& word : words) json = json || word == "--json";
  const Output output(json);
  if (!valid) {
    output.Fail(kExitUsage, error + " (rlsvc --help lists the commands)");
    return kExitUsage;
  }
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    return output.Fail(kExitFailed, "cannot start COM", E_UNEXPECTED);
  }
  const int code = Run(options, output);
  ::CoUninitialize();
  return code;
}
