// The message component's main object: initialised for one installation (version, flavor,
// application folder), it hands out that installation's entries and its current entry.
#pragma once

#include <memory>

#include "MessageSetup.h"
#include "com/ComObject.h"
#include "services/MessageComponentInterfaces.h"

namespace rlm {

class CMessageCenter final : public rlu::ComObject<CMessageCenter, IRLMessageCenter> {
 public:
  CMessageCenter() = default;

  // IRLMessageCenter:
  STDMETHODIMP GetCount(long* count) noexcept override;
  STDMETHODIMP GetMessages(IUnknown** list) noexcept override;
  STDMETHODIMP GetCurrentMessage(IUnknown** entry) noexcept override;
  STDMETHODIMP Initialize(ULONG version, BSTR flavor, BSTR appPath) noexcept override;

 private:
  ~CMessageCenter() override = default;
  friend class rlu::ComObject<CMessageCenter, IRLMessageCenter>;

  // Null until Initialize has succeeded: every other call then answers E_UNEXPECTED.
  std::shared_ptr<const MessageSetup> setup_;
};

}  // namespace rlm
