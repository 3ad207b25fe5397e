// One message entry, answering through IRLMessage what its setup gives it. Only its id and its two
// codes are kept; the other methods answer E_NOTIMPL.
#pragma once

#include <memory>

#include "MessageSetup.h"
#include "com/ComObject.h"
#include "services/MessageComponentInterfaces.h"

namespace rlm {

class CMessage final : public rlu::ComObject<CMessage, IRLMessage> {
 public:
  CMessage(std::shared_ptr<const MessageSetup> setup, long index)
      : setup_(std::move(setup)), index_(index) {}

  // The entry `index` of the setup as the object the list and the center hand out: one that
  // answers IRLMessage, or, where the setup says QueryInterface fails, one that answers only
  // IUnknown. E_INVALIDARG for an index out of range.
  static HRESULT Make(const std::shared_ptr<const MessageSetup>& setup, long index,
                      IUnknown** entry) noexcept;

  // IRLMessage:
  STDMETHODIMP GetId(long* id) noexcept override;
  STDMETHODIMP GetTitle(BSTR* title) noexcept override;
  STDMETHODIMP GetText(BSTR* text) noexcept override;
  STDMETHODIMP GetChannel(BSTR* channel) noexcept override;
  STDMETHODIMP GetUrl(BSTR* url) noexcept override;
  STDMETHODIMP GetKind(long* kind) noexcept override;
  STDMETHODIMP GetPriority(long* priority) noexcept override;
  STDMETHODIMP GetPosted(DATE* posted) noexcept override;
  STDMETHODIMP GetExpires(DATE* expires) noexcept override;
  STDMETHODIMP GetRead(long* read) noexcept override;
  STDMETHODIMP SetRead(long read) noexcept override;
  STDMETHODIMP GetCode(long* code) noexcept override;
  STDMETHODIMP GetAction(BSTR* action) noexcept override;
  STDMETHODIMP GetActionText(BSTR* text) noexcept override;
  STDMETHODIMP GetFlags(long* flags) noexcept override;
  STDMETHODIMP GetHiddenCode(long* code) noexcept override;

 private:
  ~CMessage() override = default;
  friend class rlu::ComObject<CMessage, IRLMessage>;

  // The setup's answer for one of the two codes.
  HRESULT Answer(Step step, const char* name, long value, long* out) noexcept;

  std::shared_ptr<const MessageSetup> setup_;
  long index_;
};

}  // namespace rlm
