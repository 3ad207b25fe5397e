#include "coordination/LogonMutex.h"

#include <sddl.h>

namespace rlu {
namespace {

// SYSTEM and the administrators full access; every authenticated user of the logon may wait for
// the mutex and release it, and nothing more (no changing its security, no taking it over).
constexpr char kLogonMutexSecurity[] = "D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;AU)";

class LogonMutexSecurity {
 public:
  LogonMutexSecurity() noexcept {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(kLogonMutexSecurity,
                                                               SDDL_REVISION_1, &descriptor,
                                                               nullptr)) {
      descriptor_ = descriptor;
      attributes_.lpSecurityDescriptor = descriptor;
    }
  }
  ~LogonMutexSecurity() {
    if (descriptor_) ::LocalFree(descriptor_);
  }
  LogonMutexSecurity(const LogonMutexSecurity&) = delete;
  LogonMutexSecurity& operator=(const LogonMutexSecurity&) = delete;

  // Null (default security) when the descriptor could not be made: the mutex still works for
  // the processes of this user, which is what the default gave before.
  SECURITY_ATTRIBUTES* get() noexcept { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_ = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

}  // namespace

UniqueHandle CreateOrOpenLogonMutex(const char* name) noexcept {
  LogonMutexSecurity security;
  UniqueHandle mutex(::CreateMutexA(security.get(), FALSE, name));
  // An existing mutex whose security refuses full access (made first by an elevated process
  // with its default rights) still lets us wait and release.
  if (!mutex && ::GetLastError() == ERROR_ACCESS_DENIED) {
    mutex.reset(::OpenMutexA(kLogonMutexUserAccess, FALSE, name));
  }
  return mutex;
}

}  // namespace rlu
