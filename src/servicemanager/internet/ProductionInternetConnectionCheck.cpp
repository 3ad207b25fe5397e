// Placeholder until the check over Vollink.dll lands: it never pretends a connection exists.
#include "servicemanager/internet/InternetConnectionCheck.h"

namespace rlu {
namespace {

class UnavailableInternetCheck final : public InternetConnectionCheck {
 public:
  long Run(InternetCheckHost&) noexcept override { return ERROR_NOT_SUPPORTED; }
};

}  // namespace

InternetConnectionCheck& ProductionInternetConnectionCheck() {
  static UnavailableInternetCheck check;
  return check;
}

}  // namespace rlu
