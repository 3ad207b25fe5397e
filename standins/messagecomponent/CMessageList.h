// The collection of entries that the message center hands out.
#pragma once

#include <memory>

#include "MessageSetup.h"
#include "com/ComObject.h"
#include "services/MessageComponentInterfaces.h"

namespace rlm {

class CMessageList final : public rlu::ComObject<CMessageList, IRLMessageList> {
 public:
  explicit CMessageList(std::shared_ptr<const MessageSetup> setup) : setup_(std::move(setup)) {}

  // IRLMessageList:
  STDMETHODIMP GetItem(long index, IUnknown** entry) noexcept override;
  STDMETHODIMP GetItemCount(long* count) noexcept override;

 private:
  ~CMessageList() override = default;
  friend class rlu::ComObject<CMessageList, IRLMessageList>;

  std::shared_ptr<const MessageSetup> setup_;
};

}  // namespace rlm
