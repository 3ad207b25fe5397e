#include "servicemanager/internet/InternetCheck.h"

#include "servicemanager/internet/ConnectionQuestion.h"
#include "servicemanager/internet/ProxyProbe.h"

namespace rlu {
namespace {

// The user's answer; a question that cannot even be put together counts as No.
bool UserWantsToContinue(UserMessage& message, int32_t status) noexcept {
  try {
    return message.Ask(ConnectionFailedQuestion(status).c_str()) == IDYES;
  } catch (...) {
    return false;
  }
}

}  // namespace

long InternetCheck::Run(InternetCheckHost& host) noexcept {
  std::shared_ptr<InternetClient> client;
  try {
    client = dependencies_.openClient();
  } catch (...) {
  }
  // Without memory for the client there is no connection either: the user decides as for any
  // other failed connect.
  const int32_t status = client ? client->Connect() : ERROR_NOT_ENOUGH_MEMORY;
  if (status == 0) {
    host.SetInternetConnected();
  } else if (!UserWantsToContinue(*dependencies_.userMessage, status)) {
    return status;
  }
  if (client) RunProxyProbe(host, *client, dependencies_);
  return 0;
}

}  // namespace rlu
