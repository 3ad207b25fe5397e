// What the connection check works with; the production set is made by
// ProductionInternetConnectionCheck(), tests pass fakes and a short wait.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "servicemanager/internet/InternetClient.h"
#include "servicemanager/internet/TempFolder.h"
#include "servicemanager/internet/UserMessage.h"

namespace rlu {

struct InternetCheckDependencies {
  // Called once per check; the client lives until the check ends.
  std::function<std::shared_ptr<InternetClient>()> openClient;
  // Asks whether to go on without a connection.
  UserMessage* userMessage = nullptr;
  TempFolder* tempFolder = nullptr;
  // How long the probe waits for each request before it cancels it.
  DWORD requestWaitMs = 120000;
};

}  // namespace rlu
