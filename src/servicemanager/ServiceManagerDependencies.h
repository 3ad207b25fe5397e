// What the service manager works with besides its own state: the channel store, what it needs to
// create the services collection, the message component, the install-info lookup and the names of
// the global status objects. Everything is held by reference and must outlive every service
// manager given it; the production set is shared by the whole process.
#pragma once

#include "channelstore/ChannelStore.h"
#include "coordination/StatusObjectNames.h"
#include "servicemanager/InstallInfoLookup.h"
#include "services/MessageComponent.h"
#include "services/ServicesDependencies.h"

namespace rlu {

struct ServiceManagerDependencies {
  ChannelStore& channelStore;
  // Given to the services collection that InitializeChannels creates.
  ServicesDependencies services;
  MessageComponent& messageComponent;
  InstallInfoLookup& installInfo;
  // The texts must outlive the service manager.
  StatusObjectNames statusNames;
  // The agent factory, internet client, updater library, user prompt, window finder and clock
  // join here with the operations that command the update agent.
};

ServiceManagerDependencies ProductionServiceManagerDependencies();

}  // namespace rlu
