// Shared by the service manager tests: a COM apartment, a product installation of the test's own
// (a unique flavor whose "DataPath" names a fresh data folder with its update folder), status
// object names of the test's own, and fakes for every collaborator.
#pragma once

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <string>

#include "BstrText.h"
#include "ChildProcess.h"
#include "FakeAgent.h"
#include "FakeChannelStore.h"
#include "FakeHost.h"
#include "FakeInstallInfo.h"
#include "FakeMessageComponent.h"
#include "ProductInstallation.h"
#include "TempDir.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"
#include "servicemanager/CServiceManager.h"
#include "servicemanager/ServiceManagerDependencies.h"

namespace rlu::test {

// The C++ object behind the interface, for the operations no interface exposes.
inline CServiceManager* Object(IServiceManager2* manager) {
  return static_cast<CServiceManager*>(manager);
}

class ServiceManagerFixture : public testing::Test {
 protected:
  // Versions from 17 on read "DataPath".
  static constexpr long kVersion = 20;
  static constexpr char kAppPath[] = "C:\\Program Files\\Ravenledge";
  // Long enough for a free mutex under load, short enough for the tests of a held one.
  static constexpr DWORD kMutexWaitMs = 300;
  // Told apart from each other by the fake host's processes.
  static constexpr DWORD kHostCloseWaitMs = 150;
  static constexpr DWORD kHostTerminateWaitMs = 50;

  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(apartment_.result()));
    // The installation was made with the fixture; a failure there ends the test here.
    ASSERT_FALSE(HasFailure());
  }

  std::string UpdateFolder() const { return product_.UpdateFolder(); }
  std::string ChannelFile() const { return product_.ChannelFile(); }
  std::string LocalDownloadBase() const { return data_.file("Components\\DownloadRL20\\"); }

  void WriteGuide(const std::string& services) { product_.WriteGuide(services); }

  ServiceManagerDependencies Dependencies() { return DependenciesWith(store_); }
  // The fakes around another channel store.
  ServiceManagerDependencies DependenciesWith(ChannelStore& store) {
    return {.channelStore = store,
            .services = {.channelStore = store, .messageComponent = messages_},
            .messageComponent = messages_,
            .installInfo = installInfo_,
            .statusNames = {statusSection_.c_str(), statusMutex_.c_str()},
            .agent = agent_,
            .agentWindow = window_,
            .clock = clock_,
            .updater = updater_,
            .internetCheck = internet_,
            .hostWindows = host_,
            .hostProcesses = host_,
            .fileVersions = versions_,
            .userMessage = message_,
            .serviceManagerMutex = managerMutex_.c_str(),
            .mutexWaitMs = kMutexWaitMs,
            .hostCloseWaitMs = kHostCloseWaitMs,
            .hostTerminateWaitMs = kHostTerminateWaitMs};
  }

  ComPtr<IServiceManager2> Create() {
    ComPtr<IServiceManager2> manager;
    EXPECT_EQ(CServiceManager::CreateWithDependencies(Dependencies(), nullptr, IID_IServiceManager2,
                                                      manager.put_void()),
              S_OK);
    return manager;
  }

  // A manager for this test's product; the channel file exists (empty) unless `withFile` is false.
  ComPtr<IServiceManager2> Initialized(bool withFile = true) {
    if (withFile) {
      EXPECT_TRUE(WriteFileText(ChannelFile(), ""));
    }
    ComPtr<IServiceManager2> manager = Create();
    if (manager) {
      EXPECT_EQ(InitializeVFP(manager.get()), S_OK);
    }
    return manager;
  }

  HRESULT InitializeVFP(IServiceManager2* manager) {
    const Bstr flavor = BstrFromAnsi(flavor_);
    const Bstr app = BstrFromAnsi(kAppPath);
    return manager->InitializeVFP(kVersion, flavor.get(), app.get());
  }

  ComApartment apartment_;
  ProductInstallation product_{kVersion};
  const TempDir& data_ = product_.data();
  const std::string& flavor_ = product_.flavor();
  FakeChannelStore store_;
  FakeMessageComponent messages_;
  FakeInstallInfoLookup installInfo_;
  std::string statusSection_ = UniqueObjectName("status-section");
  std::string statusMutex_ = UniqueObjectName("status-mutex");
  std::string managerMutex_ = UniqueObjectName("manager-mutex");
  FakeAgentBinding agent_;
  FakeWindowFinder window_;
  FakeClock clock_;
  FakeUpdater updater_;
  FakeInternetCheck internet_;
  FakeHost host_;
  FakeFileVersions versions_;
  FakeUserMessage message_;
};

}  // namespace rlu::test
