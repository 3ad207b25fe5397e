/*
 * Gathers the production implementations into the one set a service manager is built with.
 */
#include "servicemanager/ServiceManagerDependencies.h"

#include "servicemanager/ServiceManagerMutex.h"

namespace rlu {

// The waits keep the defaults of the set's declaration.
ServiceManagerDependencies ProductionServiceManagerDependencies() {
  // Designated initialisers must follow the struct's declaration order, so a new member takes the
  // same place here as there. The reference members have no defaults: leaving one out does not
  // compile, whereas an omitted pointer such as serviceManagerMutex would silently be null.
  return {.channelStore = ProductionChannelStore(),
          .services = ProductionServicesDependencies(),
          .messageComponent = ProductionMessageComponent(),
          .installInfo = ProductionInstallInfoLookup(),
          .statusNames = GlobalStatusObjectNames(),
          .agent = ProductionAgentBinding(),
          .agentWindow = ProductionAgentWindowFinder(),
          .clock = ProductionUpdateClock(),
          .updater = ProductionUpdaterLibrary(),
          .internetCheck = ProductionInternetConnectionCheck(),
          .hostWindows = ProductionHostWindows(),
          .hostProcesses = ProductionHostProcesses(),
          .fileVersions = ProductionFileVersionReader(),
          .userMessage = MessageBoxUserMessage(),
          .serviceManagerMutex = service_manager_mutex::kName};
}

}  // namespace rlu
