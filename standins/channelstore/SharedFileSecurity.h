// The security the store gives the files it creates (the channel file, its lock file and the
// temporary files a write goes through): the channel file belongs to the machine, so every user
// who may use it must be able to read, write, replace and delete what another user made.
#pragma once

#include <windows.h>

namespace rlu::channel {

class SharedFileSecurity {
 public:
  SharedFileSecurity();
  ~SharedFileSecurity();
  SharedFileSecurity(const SharedFileSecurity&) = delete;
  SharedFileSecurity& operator=(const SharedFileSecurity&) = delete;

  // Null when the descriptor could not be made: the file then gets its folder's inherited
  // rights, as any file would.
  SECURITY_ATTRIBUTES* get() noexcept { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

}  // namespace rlu::channel
