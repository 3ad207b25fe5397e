// What the service manager works with besides its own state: the channel store, what it needs to
// create the services collection, the message component, the install-info lookup, the names of
// the global status objects and of the service-manager mutex, and what the commands to the update
// agent need (the agent, its window, the clock of the status polls, the updater library, the
// internet check). Everything is held by reference and must outlive every service
// manager given it; the production set is shared by the whole process.
#pragma once

#include "channelstore/ChannelStore.h"
#include "coordination/StatusObjectNames.h"
#include "servicemanager/bindings/FileVersionReader.h"
#include "servicemanager/bindings/HostInstances.h"
#include "servicemanager/bindings/InstallInfoLookup.h"
#include "servicemanager/bindings/UpdateClock.h"
#include "servicemanager/bindings/UpdaterLibrary.h"
#include "servicemanager/agent/AgentBinding.h"
#include "servicemanager/agent/AgentWindowFinder.h"
#include "servicemanager/internet/InternetConnectionCheck.h"
#include "servicemanager/internet/UserMessage.h"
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
  AgentBinding& agent;
  AgentWindowFinder& agentWindow;
  UpdateClock& clock;
  UpdaterLibrary& updater;
  InternetConnectionCheck& internetCheck;
  HostWindows& hostWindows;
  HostProcesses& hostProcesses;
  FileVersionReader& fileVersions;
  UserMessage& userMessage;
  // The mutex that serialises the commands of every service manager of one logon. The text must
  // outlive the service manager; the first instance of a process names the process's handle.
  const char* serviceManagerMutex;
  // How long a command waits for that mutex before it gives up.
  DWORD mutexWaitMs = 5000;
  // How long a hidden host instance asked to close may take, and how long its process then may
  // take to end once terminated.
  DWORD hostCloseWaitMs = 15000;
  DWORD hostTerminateWaitMs = 5000;
};

ServiceManagerDependencies ProductionServiceManagerDependencies();

}  // namespace rlu
