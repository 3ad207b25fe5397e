// The agent main object: the six commands of the service manager, each handed on to the agent
// process with its arguments, which answers from its scenario.
#pragma once

#include <string>
#include <vector>

#include "AgentCommands.h"
#include "RLDAgent_h.h"
#include "com/ComObject.h"

namespace rld {

class CRLDAgent final : public rlu::ComObject<CRLDAgent, IRLDAgent> {
 public:
  explicit CRLDAgent(AgentCommands* commands) : commands_(commands) {}

  // IRLDAgent:
  STDMETHODIMP AgentUpdateNow(long version, BSTR flavor, BSTR appPath, BSTR channelList,
                              long mode) noexcept override;
  STDMETHODIMP AgentCancelUpdates(long version, BSTR flavor, BSTR appPath,
                                  long reserved) noexcept override;
  STDMETHODIMP AgentInstall(long version, BSTR flavor, BSTR appPath) noexcept override;
  STDMETHODIMP AgentResetChannel(long version, BSTR flavor, BSTR appPath,
                                 BSTR channel) noexcept override;
  STDMETHODIMP AgentApplicationExit(long version, BSTR flavor, BSTR appPath) noexcept override;
  STDMETHODIMP AgentInstallOfflineChannel(long version, BSTR flavor,
                                          BSTR appPath) noexcept override;

 private:
  ~CRLDAgent() override;
  friend class rlu::ComObject<CRLDAgent, IRLDAgent>;

  HRESULT Send(const char* name, long version, BSTR flavor, BSTR appPath, const BSTR* channel,
               const long* number);

  AgentCommands* commands_;
};

}  // namespace rld
