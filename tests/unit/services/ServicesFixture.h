// Shared by the services tests: a COM apartment, a product data folder of the test's own (a
// TempDir that a unique flavor's "DataPath" names), the service guide written into it, and a
// fake channel store and message component.
#pragma once

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ComApartment.h"
#include "FakeChannelStore.h"
#include "FakeMessageComponent.h"
#include "ScopedEnvironment.h"
#include "ScratchRegistry.h"
#include "TempDir.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "services/ServicesDependencies.h"

namespace rlu::test {

inline std::wstring Text(const Bstr& text) {
  return text.null() ? L"(null)" : std::wstring(text.get(), text.length());
}

class ServicesFixture : public testing::Test {
 protected:
  // Versions from 17 on read "DataPath".
  static constexpr std::uint32_t kVersion = 20;
  static constexpr char kAppPath[] = "C:\\Program Files\\Ravenledge\\";

  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(apartment_.result()));
    flavor_ = UniqueFlavor();
    key_ = std::make_unique<ScratchKey>(HKEY_LOCAL_MACHINE, ProductKeyPath(kVersion, flavor_));
    key_->SetString("DataPath", data_.path());
    ASSERT_TRUE(::CreateDirectoryA(data_.file("Components").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA(UpdateFolder().c_str(), nullptr));
  }

  std::string UpdateFolder() const { return data_.file("Components\\RLUpdate\\"); }
  std::string ChannelFile() const { return UpdateFolder() + "RLChan.dat"; }
  std::string GuidePath() const { return UpdateFolder() + "ServiceGuide.xml"; }

  // A guide holding `services` (SERVICE elements) inside a root element.
  void WriteGuide(const std::string& services) {
    ASSERT_TRUE(WriteFileText(
        GuidePath(), "<?xml version=\"1.0\"?>\n<SERVICEGUIDE>\n" + services + "</SERVICEGUIDE>\n"));
  }

  ServicesDependencies Dependencies() { return {store_, messages_}; }

  Apartment apartment_;
  TempDir data_;
  std::string flavor_;
  std::unique_ptr<ScratchKey> key_;
  FakeChannelStore store_;
  FakeMessageComponent messages_;
};

}  // namespace rlu::test
