// The proxy probe: when a channel last failed with 407 (proxy authentication required), request
// the server roots of the two probe URLs so that the proxy can ask the user for credentials.
// Every failure only ends or skips the probe.
#pragma once

#include "servicemanager/internet/InternetCheckDependencies.h"
#include "servicemanager/internet/InternetConnectionCheck.h"

namespace rlu {

void RunProxyProbe(InternetCheckHost& host, InternetClient& client,
                   const InternetCheckDependencies& dependencies) noexcept;

}  // namespace rlu
