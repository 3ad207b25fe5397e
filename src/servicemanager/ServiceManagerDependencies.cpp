#include "servicemanager/ServiceManagerDependencies.h"

#include "servicemanager/ServiceManagerMutex.h"

namespace rlu {

ServiceManagerDependencies ProductionServiceManagerDependencies() {
  return {ProductionChannelStore(),
          ProductionServicesDependencies(),
          ProductionMessageComponent(),
          ProductionInstallInfoLookup(),
          GlobalStatusObjectNames(),
          ProductionAgentBinding(),
          ProductionAgentWindowFinder(),
          ProductionUpdateClock(),
          ProductionUpdaterLibrary(),
          ProductionInternetConnectionCheck(),
          ProductionHostWindows(),
          ProductionHostProcesses(),
          ProductionFileVersionReader(),
          MessageBoxUserMessage(),
          service_manager_mutex::kName,
          5000,
          15000,
          5000};
}

}  // namespace rlu
