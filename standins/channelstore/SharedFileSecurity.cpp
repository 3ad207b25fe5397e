#include "SharedFileSecurity.h"

#include <sddl.h>

namespace rlu::channel {
namespace {

// SYSTEM and the administrators full control; every authenticated user read, write and delete
// (GRGWSD), not the right to change the rights or the owner, so no user can lock others out.
constexpr char kSharedFileSecurity[] = "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;GRGWSD;;;AU)";

}  // namespace

SharedFileSecurity::SharedFileSecurity() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(kSharedFileSecurity, SDDL_REVISION_1,
                                                             &descriptor, nullptr)) {
    descriptor_ = descriptor;
    attributes_.lpSecurityDescriptor = descriptor;
  }
}

SharedFileSecurity::~SharedFileSecurity() {
  if (descriptor_) ::LocalFree(descriptor_);
}

}  // namespace rlu::channel
