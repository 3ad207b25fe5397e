// The check over a fake client, prompt and temporary folder, with a 407 channel among others
// and a wait short enough for a never-completing request to cost milliseconds.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "FakeInternetClient.h"
#include "FakeServices.h"
#include "servicemanager/internet/InternetCheck.h"

namespace rlu::test {

class InternetCheckFixture : public ::testing::Test {
 public:  // the case tables arrange members through a reference
  InternetCheckFixture() {
    host.collection().channels = {"Tax", "Payroll", "Forms"};
    host.errors = {{"Tax", 12029}, {"Payroll", 407}};
  }

  long Run() {
    InternetCheck check(InternetCheckDependencies{.openClient = [this] { return client; },
                                                  .userMessage = &prompt,
                                                  .tempFolder = &temp,
                                                  .requestWaitMs = kShortWaitMs});
    return check.Run(host);
  }

  static constexpr DWORD kShortWaitMs = 30;
  std::shared_ptr<FakeInternetClient> client = std::make_shared<FakeInternetClient>();
  FakePrompt prompt;
  FakeTempFolder temp;
  FakeHost host;
};

}  // namespace rlu::test
