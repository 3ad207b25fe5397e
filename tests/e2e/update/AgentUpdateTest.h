// The set-up every end-to-end update test shares: an apartment, a product installation of the
// test's own, a scenario for the one agent program (taken back at the end), a service manager of
// the registered DLL, and the agent's end. An agent left by an earlier program must not serve
// the test with its scenario, and the agent ends by itself once its last client has gone.
#pragma once

#include <gtest/gtest.h>
#include <objbase.h>

#include <optional>
#include <string>

#include "AgentProgram.h"
#include "ProductInstallation.h"
#include "RLUServiceMgr_h.h"
#include "ScratchRegistry.h"
#include "TempDir.h"
#include "com/AnsiText.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"

namespace rlu::test {

class AgentUpdateTest : public testing::Test {
 protected:
  static constexpr DWORD kDeadlineMs = 15000;
  static constexpr long kVersion = 20;
  static constexpr wchar_t kAppPath[] = L"C:\\Program Files\\Ravenledge";

  void SetUp() override {
    ASSERT_EQ(apartment_.result(), S_OK);
    rld::test::AgentProcess earlier;
    if (earlier.found()) {
      ASSERT_TRUE(earlier.waitForExit(kDeadlineMs));
    }
    ASSERT_FALSE(HasFailure()) << "the product installation";
  }

  void TearDown() override {
    manager_ = nullptr;
    rld::test::AgentProcess agent;
    if (agent.found()) {
      EXPECT_TRUE(agent.waitForExit(kDeadlineMs)) << "the agent did not end";
    }
    scenario_.reset();
  }

  // The agent plays `body` under a watchdog of a minute.
  void UseScenario(const std::string& body) {
    const std::string path = product_.data().file("agent.scenario");
    ASSERT_TRUE(WriteFileText(path, "watchdog 60000\n" + body));
    scenario_.emplace(HKEY_CURRENT_USER, "Software\\Brenik\\RLUpdate\\RLDAgent", "Scenario");
    scenario_->SetString(path);
  }

  // A service manager of the registered DLL in manager_, not yet initialised.
  void NewManager() {
    ASSERT_EQ(::CoCreateInstance(CLSID_CServiceManager, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IServiceManager2, manager_.put_void()),
              S_OK);
  }

  static std::string Narrow(BSTR text) { return text ? AnsiFromBstr(text).str() : "(null)"; }

  const ComApartment apartment_;  // first, so every COM object is gone before it ends
  ProductInstallation product_{kVersion};
  std::optional<SavedValue> scenario_;
  ComPtr<IServiceManager2> manager_;
};

}  // namespace rlu::test
