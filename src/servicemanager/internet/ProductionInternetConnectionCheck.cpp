// The check as the service manager runs it: Vollink.dll beside this module, a message box, the
// Windows temporary folder and the full two-minute wait per probe request (the set's default).
#include "servicemanager/internet/InternetCheck.h"

namespace rlu {

InternetConnectionCheck& ProductionInternetConnectionCheck() {
  static InternetCheck check(InternetCheckDependencies{.openClient = &LoadVollinkBesideThisModule,
                                                       .userMessage = &MessageBoxUserMessage(),
                                                       .tempFolder = &WindowsTempFolder()});
  return check;
}

}  // namespace rlu
