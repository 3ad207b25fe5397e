// The check an ordinary UpdateNow runs before it commands the agent: can an internet connection
// be opened (else: does the user want to go on anyway), then the proxy probe for channels that
// last failed with 407. The service manager is its host.
#pragma once

#include <windows.h>

#include "RLUServiceMgr_h.h"

namespace rlu {

// What the check needs of the service manager that runs it.
class InternetCheckHost {
 public:
  virtual ~InternetCheckHost() = default;
  // The services collection the service manager holds, borrowed for the check (no reference
  // added); null while there is none, and the probe then stops.
  virtual IServices* HeldServices() noexcept = 0;
  // The channel's error as the service manager's Error method computes it.
  virtual int ChannelError(BSTR channelName) noexcept = 0;
  // A connection was opened: the service manager's m_internetConnected becomes 1.
  virtual void SetInternetConnected() noexcept = 0;
};

class InternetConnectionCheck {
 public:
  virtual ~InternetConnectionCheck() = default;
  // 0 when the update may go on; otherwise the internet client's non-zero connection status.
  virtual long Run(InternetCheckHost& host) noexcept = 0;
};

// The production check: the product's internet client Vollink.dll (loaded by full path from the
// folder of this module) and a message box for the question.
InternetConnectionCheck& ProductionInternetConnectionCheck();

}  // namespace rlu
