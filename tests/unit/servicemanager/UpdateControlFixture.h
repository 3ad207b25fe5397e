// For the tests of the commands to the agent: an initialised service manager, the agent's status
// block published under the test's own names, and helpers to command and to see what the fake
// agent got.
#pragma once

#include <thread>

#include "GlobalStatusWriter.h"
#include "ServiceManagerFixture.h"

namespace rlu::test {

class UpdateControlFixture : public ServiceManagerFixture {
 protected:
  void SetUp() override {
    ServiceManagerFixture::SetUp();
    agent_.shared.expectedVersion = kVersion;
    agent_.shared.expectedFlavor = flavor_;
    manager_ = Initialized();
    ASSERT_TRUE(manager_);
  }
  void TearDown() override { manager_ = nullptr; }

  // Publishes the block as the agent would: `flavor` null for this test's product.
  void Publish(std::uint32_t mode, std::uint32_t state, const char* flavor = nullptr,
               std::uint32_t version = kVersion) {
    if (!writer_) {
      writer_ = std::make_unique<rld::GlobalStatusWriter>();
      ASSERT_EQ(writer_->Create({statusSection_.c_str(), statusMutex_.c_str()}), S_OK);
    }
    GlobalStatusBlock block;
    SetStatusText(block.agentVersion, "12.0.3004.7");
    SetStatusText(block.flavor, flavor ? flavor : flavor_.c_str());
    block.productVersion = version;
    block.updateMode = mode;
    block.updateState = state;
    ASSERT_EQ(writer_->Write(block), S_OK);
  }
  // The agent's process ends: no status any more.
  void Withdraw() { writer_.reset(); }

  HRESULT UpdateNow(const wchar_t* list) {
    const Bstr text = list ? Bstr(list) : Bstr();
    return manager_->UpdateNow(text.get());
  }
  const std::vector<std::string>& Commands() const { return agent_.shared.commands; }

  std::unique_ptr<rld::GlobalStatusWriter> writer_;
  ComPtr<IServiceManager2> manager_;
};

}  // namespace rlu::test
