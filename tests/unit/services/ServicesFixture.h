// Shared by the services tests: a COM apartment, a product installation of the test's own (a
// unique flavor whose "DataPath" names a fresh data folder) with the service guide written into
// it, and a fake channel store and message component.
#pragma once

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "BstrText.h"
#include "FakeChannelStore.h"
#include "FakeMessageComponent.h"
#include "ProductInstallation.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "com/ComApartment.h"
#include "services/ServicesDependencies.h"

namespace rlu::test {

class ServicesFixture : public testing::Test {
 protected:
  // Versions from 17 on read "DataPath".
  static constexpr std::uint32_t kVersion = 20;
  static constexpr char kAppPath[] = "C:\\Program Files\\Ravenledge\\";

  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(apartment_.result()));
    // The installation was made with the fixture; a failure there ends the test here.
    ASSERT_FALSE(HasFailure());
  }

  std::string UpdateFolder() const { return product_.UpdateFolder(); }
  std::string ChannelFile() const { return product_.ChannelFile(); }
  std::string GuidePath() const { return product_.GuidePath(); }

  // A guide holding `services` (SERVICE elements) inside a root element.
  void WriteGuide(const std::string& services) { product_.WriteGuide(services); }

  ServicesDependencies Dependencies() {
    return {.channelStore = store_, .messageComponent = messages_};
  }

  ComApartment apartment_;
  ProductInstallation product_{kVersion};
  const TempDir& data_ = product_.data();
  const std::string& flavor_ = product_.flavor();
  FakeChannelStore store_;
  FakeMessageComponent messages_;
};

}  // namespace rlu::test
