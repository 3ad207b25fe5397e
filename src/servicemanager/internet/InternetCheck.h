// The connection check over its collaborators: connect, else ask the user, then the proxy probe.
#pragma once

#include "servicemanager/internet/InternetCheckDependencies.h"
#include "servicemanager/internet/InternetConnectionCheck.h"

namespace rlu {

class InternetCheck final : public InternetConnectionCheck {
 public:
  explicit InternetCheck(InternetCheckDependencies dependencies)
      : dependencies_(std::move(dependencies)) {}

  long Run(InternetCheckHost& host) noexcept override;

 private:
  InternetCheckDependencies dependencies_;
};

}  // namespace rlu
