// A Ravenledge installation of a test's own: the product key of a unique flavor naming a fresh
// data folder with its update component folder, where the test puts the service guide and, if it
// likes, a channel file written beforehand. Gone with the object.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "ScratchRegistry.h"
#include "TempDir.h"

namespace rlu::test {

class ProductInstallation {
 public:
  explicit ProductInstallation(std::uint32_t version, unsigned index = 0)
      : version_(version), flavor_(UniqueFlavor(index)) {
    key_.emplace(HKEY_LOCAL_MACHINE, ProductKeyPath(version_, flavor_));
    key_->SetString("DataPath", data_.path());
    EXPECT_TRUE(::CreateDirectoryA(data_.file("Components").c_str(), nullptr));
    EXPECT_TRUE(::CreateDirectoryA(UpdateFolder().c_str(), nullptr));
  }

  std::uint32_t version() const noexcept { return version_; }
  const std::string& flavor() const noexcept { return flavor_; }
  const TempDir& data() const noexcept { return data_; }
  std::string UpdateFolder() const { return data_.file("Components\\RLUpdate\\"); }
  std::string ChannelFile() const { return UpdateFolder() + "RLChan.dat"; }
  std::string GuidePath() const { return UpdateFolder() + "ServiceGuide.xml"; }

  // The service guide with these SERVICE elements.
  void WriteGuide(const std::string& services) const {
    EXPECT_TRUE(WriteFileText(
        GuidePath(), "<?xml version=\"1.0\"?>\n<SERVICEGUIDE>\n" + services + "</SERVICEGUIDE>\n"));
  }
  // A channel file (INI text) in place before the first service manager opens it.
  void WriteChannelFile(const std::string& text) const {
    EXPECT_TRUE(WriteFileText(ChannelFile(), text));
  }

 private:
  std::uint32_t version_;
  std::string flavor_;
  TempDir data_;
  std::optional<ScratchKey> key_;
};

}  // namespace rlu::test
