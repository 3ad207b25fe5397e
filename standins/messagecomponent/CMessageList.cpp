/*
 * Hands out entries by index from the setup shared with the center, leaving the range check to
 * CMessage::Make.
 */
#include "CMessageList.h"

#include <string>

#include "CMessage.h"
#include "com/ComGuard.h"

namespace rlm {

STDMETHODIMP CMessageList::GetItem(long index, IUnknown** entry) noexcept {
  if (!entry) return E_POINTER;
  *entry = nullptr;
  return rlu::ComGuard([&] {
    // Logged before any check, so an index out of range appears in the log too.
    setup_->Log("GetItem " + std::to_string(index));
    if (setup_->Fails(Step::GetItem)) return E_FAIL;
    return CMessage::Make(setup_, index, entry);
  });
}

STDMETHODIMP CMessageList::GetItemCount(long* count) noexcept {
  if (!count) return E_POINTER;
  *count = static_cast<long>(setup_->entries.size());
  return S_OK;
}

}  // namespace rlm
