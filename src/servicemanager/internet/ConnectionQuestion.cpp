#include "servicemanager/internet/ConnectionQuestion.h"

namespace rlu {

std::string ConnectionFailedQuestion(int32_t status) {
  // The pieces are joined with nothing between them; the first ends in two spaces.
  return "An attempt to create an internet connection has failed. [Error code " +
         std::to_string(status) + "]  " +
         "If you are working in multi-user mode and are using a shared download directory," +
         " you may update via your LAN without an internet connection. For more " +
         "information on sharing a download directory, please refer to help." +
         "\n\nDo you wish to continue?";
}

}  // namespace rlu
