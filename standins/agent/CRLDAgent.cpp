/*
 * Receives the clients' calls on the agent object and passes each one on as a named command. The
 * methods differ only in their name and optional arguments; Send converts the strings to ANSI and
 * builds two forms of the arguments, typed fields for filling in the scenario's steps and a text
 * list for the log. The result of Command goes back to the client.
 */
#include "CRLDAgent.h"

#include "com/AnsiText.h"
#include "com/ComGuard.h"

namespace rld {
namespace {

// A null BSTR is logged apart from an empty one: the service manager passes both.
std::string Logged(const rlu::AnsiString& text) { return text.null() ? "(null)" : text.str(); }

}  // namespace

CRLDAgent::~CRLDAgent() { commands_->AgentReleased(); }

// A null `channel` or `number` means the method has no such parameter, so nothing is logged for
// it. A channel the client passed as a null BSTR still arrives as a valid pointer and is logged as
// "(null)", which keeps the log's columns in place.
HRESULT CRLDAgent::Send(const char* name, long version, BSTR flavor, BSTR appPath,
                        const BSTR* channel, const long* number) {
  return rlu::ComGuard([&] {
    const rlu::AnsiString flavorText = rlu::AnsiFromBstr(flavor);
    const rlu::AnsiString appPathText = rlu::AnsiFromBstr(appPath);
    CommandArguments args;
    args.version = version;
    args.flavor = flavorText.str();
    args.appPath = appPathText.str();
    std::vector<std::string> logged = {std::to_string(version), Logged(flavorText),
                                       Logged(appPathText)};
    if (channel) {
      const rlu::AnsiString channelText = rlu::AnsiFromBstr(*channel);
      args.channel = channelText.str();
      logged.push_back(Logged(channelText));
    }
    if (number) {
      args.mode = *number;
      logged.push_back(std::to_string(*number));
    }
    return commands_->Command(name, args, logged);
  });
}

STDMETHODIMP CRLDAgent::AgentUpdateNow(long version, BSTR flavor, BSTR appPath, BSTR channelList,
                                       long mode) noexcept {
  return Send("AgentUpdateNow", version, flavor, appPath, &channelList, &mode);
}

// `reserved` travels as the number, so it lands in args.mode and ends the log entry: version 5
// with null strings and reserved 0 logs 5, (null), (null), 0.
STDMETHODIMP CRLDAgent::AgentCancelUpdates(long version, BSTR flavor, BSTR appPath,
                                           long reserved) noexcept {
  return Send("AgentCancelUpdates", version, flavor, appPath, nullptr, &reserved);
}

STDMETHODIMP CRLDAgent::AgentInstall(long version, BSTR flavor, BSTR appPath) noexcept {
  return Send("AgentInstall", version, flavor, appPath, nullptr, nullptr);
}

STDMETHODIMP CRLDAgent::AgentResetChannel(long version, BSTR flavor, BSTR appPath,
                                          BSTR channel) noexcept {
  return Send("AgentResetChannel", version, flavor, appPath, &channel, nullptr);
}

STDMETHODIMP CRLDAgent::AgentApplicationExit(long version, BSTR flavor, BSTR appPath) noexcept {
  return Send("AgentApplicationExit", version, flavor, appPath, nullptr, nullptr);
}

STDMETHODIMP CRLDAgent::AgentInstallOfflineChannel(long version, BSTR flavor,
                                                   BSTR appPath) noexcept {
  return Send("AgentInstallOfflineChannel", version, flavor, appPath, nullptr, nullptr);
}

}  // namespace rld
