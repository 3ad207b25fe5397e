/*
 * Loads a flavor's setup in Initialize and answers the other calls from it. The setup is shared
 * with the lists and entries handed out, which keep using it even if the center is initialised
 * again. GetMessages and GetCurrentMessage log first and check for a set failure second.
 */
#include "CMessageCenter.h"

#include <string>

#include "CMessage.h"
#include "CMessageList.h"
#include "com/AnsiText.h"
#include "com/ComGuard.h"

namespace rlm {
namespace {

// Keeps a null argument distinguishable from an empty string in the log.
std::string Narrow(BSTR text) { return text ? rlu::AnsiFromBstr(text).str() : "(null)"; }

}  // namespace

STDMETHODIMP CMessageCenter::Initialize(ULONG version, BSTR flavor, BSTR appPath) noexcept {
  return rlu::ComGuard([&] {
    auto setup = ReadMessageSetup(flavor ? rlu::AnsiFromBstr(flavor).str() : std::string());
    setup->Log("Initialize " + std::to_string(version) + " " + Narrow(flavor) + " " +
               Narrow(appPath));
    if (setup->Fails(Step::Initialize)) return E_FAIL;
    // Stored only after the failure check, so a failed Initialize leaves an earlier setup in
    // place, or none.
    setup_ = std::move(setup);
    return S_OK;
  });
}

STDMETHODIMP CMessageCenter::GetCount(long* count) noexcept {
  if (!count) return E_POINTER;
  *count = 0;
  if (!setup_) return E_UNEXPECTED;
  *count = static_cast<long>(setup_->entries.size());
  return S_OK;
}

STDMETHODIMP CMessageCenter::GetMessages(IUnknown** list) noexcept {
  if (!list) return E_POINTER;
  *list = nullptr;
  if (!setup_) return E_UNEXPECTED;
  return rlu::ComGuard([&] {
    setup_->Log("GetMessages");
    if (setup_->Fails(Step::GetMessages)) return E_FAIL;
    return CMessageList::CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(list),
                                        setup_);
  });
}

STDMETHODIMP CMessageCenter::GetCurrentMessage(IUnknown** entry) noexcept {
  if (!entry) return E_POINTER;
  *entry = nullptr;
  if (!setup_) return E_UNEXPECTED;
  return rlu::ComGuard([&] {
    setup_->Log("GetCurrentMessage");
    if (setup_->Fails(Step::GetCurrentMessage)) return E_FAIL;
    // No current entry is an answer, not an error.
    const HRESULT hr = CMessage::Make(setup_, setup_->current, entry);
    // Make reports an out-of-range current index as E_INVALIDARG; the entry stays null and the
    // caller gets S_FALSE, which still passes SUCCEEDED.
    return hr == E_INVALIDARG ? S_FALSE : hr;
  });
}

}  // namespace rlm
