// The class object of one channel's install-info class: every instance it makes answers for that
// channel. Held by a client, it keeps the DLL loaded (it is a live object like any other).
#pragma once

#include <string>

#include "com/ComObject.h"

namespace rld {

class InstallInfoFactory final : public rlu::ComObject<InstallInfoFactory, IClassFactory> {
 public:
  explicit InstallInfoFactory(std::string channel) : channel_(std::move(channel)) {}

  // IClassFactory:
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept override;
  STDMETHODIMP LockServer(BOOL lock) noexcept override;

 private:
  ~InstallInfoFactory() override = default;
  friend class rlu::ComObject<InstallInfoFactory, IClassFactory>;

  std::string channel_;
};

}  // namespace rld
