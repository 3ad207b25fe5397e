// The check as the service manager runs it: Vollink.dll beside this module, a message box, the
// Windows temporary folder and the full two-minute wait per probe request.
#include "servicemanager/internet/InternetCheck.h"

namespace rlu {

InternetConnectionCheck& ProductionInternetConnectionCheck() {
  static InternetCheck check(InternetCheckDependencies{
      &LoadVollinkBesideThisModule, &MessageBoxUserMessage(), &WindowsTempFolder(), 120000});
  return check;
}

}  // namespace rlu
