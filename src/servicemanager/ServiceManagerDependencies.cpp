#include "servicemanager/ServiceManagerDependencies.h"

namespace rlu {

ServiceManagerDependencies ProductionServiceManagerDependencies() {
  return {ProductionChannelStore(), ProductionServicesDependencies(), ProductionMessageComponent(),
          ProductionInstallInfoLookup(), GlobalStatusObjectNames()};
}

}  // namespace rlu
