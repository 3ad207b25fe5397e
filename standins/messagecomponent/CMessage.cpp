/*
 * Creates message entries and answers their two codes from a shared, read-only setup. Make checks
 * the index and picks the class of the object; the code getters then pass through Answer, which
 * logs the call before deciding whether it fails. An entry holds its own reference to the setup,
 * so it can outlive the center or list that made it.
 */
#include "CMessage.h"

#include <string>

#include "com/ComGuard.h"

namespace rlm {
namespace {

// An entry whose entry interface is refused: it answers IUnknown and nothing else.
class CBareMessage final : public rlu::ComObject<CBareMessage, IUnknown> {
 private:
  // Private, with the base as friend, so that outside code can let go of the object only through
  // Release.
  ~CBareMessage() override = default;
  friend class rlu::ComObject<CBareMessage, IUnknown>;
};

}  // namespace

HRESULT CMessage::Make(const std::shared_ptr<const MessageSetup>& setup, long index,
                       IUnknown** entry) noexcept {
  // The range is checked before the failure setting, so a bad index gives E_INVALIDARG in either
  // case. The code getters index the entries without a check and rely on this one.
  if (index < 0 || static_cast<std::size_t>(index) >= setup->entries.size()) return E_INVALIDARG;
  if (setup->Fails(Step::QueryInterface)) {
    return CBareMessage::CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(entry));
  }
  return CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(entry), setup, index);
}

HRESULT CMessage::Answer(Step step, const char* name, long value, long* out) noexcept {
  if (!out) return E_POINTER;
  *out = 0;
  return rlu::ComGuard([&] {
    // Logged before the failure check, so a call told to fail still leaves its line, such as
    // "GetCode 1".
    setup_->Log(std::string(name) + " " + std::to_string(index_));
    if (setup_->Fails(step)) return E_FAIL;
    *out = value;
    return S_OK;
  });
}

STDMETHODIMP CMessage::GetCode(long* code) noexcept {
  return Answer(Step::GetCode, "GetCode", setup_->entries[index_].code, code);
}

STDMETHODIMP CMessage::GetHiddenCode(long* code) noexcept {
  return Answer(Step::GetHiddenCode, "GetHiddenCode", setup_->entries[index_].hidden, code);
}

STDMETHODIMP CMessage::GetId(long* id) noexcept {
  // The id is the index in the entry list; this call is neither logged nor able to be told to
  // fail.
  if (!id) return E_POINTER;
  *id = index_;
  return S_OK;
}

STDMETHODIMP CMessage::GetTitle(BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CMessage::GetText(BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CMessage::GetChannel(BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CMessage::GetUrl(BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CMessage::GetKind(long*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CMessage::GetPriority(long*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CMessage::GetPosted(DATE*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CMessage::GetExpires(DATE*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CMessage::GetRead(long*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CMessage::SetRead(long) noexcept { return E_NOTIMPL; }
STDMETHODIMP CMessage::GetAction(BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CMessage::GetActionText(BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CMessage::GetFlags(long*) noexcept { return E_NOTIMPL; }

}  // namespace rlm
