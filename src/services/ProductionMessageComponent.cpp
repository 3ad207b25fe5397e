// The production message component: its COM class, created in process by its fixed CLSID.
#include <objbase.h>

#include <new>

#include "com/ComPtr.h"
#include "com/HResult.h"
#include "services/MessageComponent.h"
#include "services/MessageComponentInterfaces.h"

namespace rlu {
namespace {

// Declared ahead of its definition because the list and the instance below both pass the objects
// they receive to it.
HRESULT AsEntry(const ComPtr<IUnknown>& object, std::unique_ptr<MessageEntry>* entry);

// Forwards each call to the held interface and returns its HRESULT unchanged. The pointer is used
// without a check, so it must not be null; AsEntry constructs this class only after ruling that
// out.
class ComMessageEntry final : public MessageEntry {
 public:
  explicit ComMessageEntry(ComPtr<IRLMessage> entry) noexcept : entry_(std::move(entry)) {}
  HRESULT GetCode(long* value) override { return entry_->GetCode(value); }
  HRESULT GetHiddenCode(long* value) override { return entry_->GetHiddenCode(value); }

 private:
  ComPtr<IRLMessage> entry_;
};

class ComMessageList final : public MessageList {
 public:
  explicit ComMessageList(ComPtr<IRLMessageList> list) noexcept : list_(std::move(list)) {}
  HRESULT GetEntry(long index, std::unique_ptr<MessageEntry>* entry) override {
    ComPtr<IUnknown> object;
    const HRESULT hr = list_->GetItem(index, object.put());
    // Only S_OK counts as an item: S_FALSE, though a success code, becomes E_FAIL, while a failure
    // code passes through as it is.
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    return AsEntry(object, entry);
  }

 private:
  ComPtr<IRLMessageList> list_;
};

class ComMessageInstance final : public MessageInstance {
 public:
  explicit ComMessageInstance(ComPtr<IRLMessageCenter> center) noexcept
      : center_(std::move(center)) {}
  // Unlike the getters below, this passes on the component's result untranslated, so a success
  // code other than S_OK reaches the caller.
  HRESULT Initialize(std::uint32_t version, BSTR flavor, BSTR appPath) override {
    return center_->Initialize(version, flavor, appPath);
  }
  // The component hands out a plain IUnknown, which is then queried for the list interface.
  // `*list` is assigned only on the path that returns S_OK.
  HRESULT GetMessages(std::unique_ptr<MessageList>* list) override {
    ComPtr<IUnknown> object;
    HRESULT hr = center_->GetMessages(object.put());
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    ComPtr<IRLMessageList> typed;
    hr = object.as(&typed);
    // A query that reports S_OK but leaves no pointer ends as E_NOINTERFACE, so the wrapper never
    // holds a null list.
    if (hr != S_OK || !typed) return FAILED(hr) ? hr : E_NOINTERFACE;
    *list = std::make_unique<ComMessageList>(std::move(typed));
    return S_OK;
  }
  HRESULT GetCurrentEntry(std::unique_ptr<MessageEntry>* entry) override {
    ComPtr<IUnknown> object;
    const HRESULT hr = center_->GetCurrentMessage(object.put());
    if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
    return AsEntry(object, entry);
  }

 private:
  ComPtr<IRLMessageCenter> center_;
};

// An entry object asked for the entry interface. The callers count only S_OK as an entry, so a
// success code of any other kind is turned into a failure here.
HRESULT AsEntry(const ComPtr<IUnknown>& object, std::unique_ptr<MessageEntry>* entry) {
  // A call can report S_OK and still deliver no object; that case ends here, before the query.
  if (!object) return E_POINTER;
  ComPtr<IRLMessage> typed;
  const HRESULT hr = object.as(&typed);
  if (hr != S_OK || !typed) return FAILED(hr) ? hr : E_NOINTERFACE;
  *entry = std::make_unique<ComMessageEntry>(std::move(typed));
  return S_OK;
}

class ComMessageComponent final : public MessageComponent {
 public:
  // Each call asks COM for an object and wraps it in its own instance. The calling thread must
  // already have initialised COM, or CoCreateInstance fails.
  HRESULT Create(std::unique_ptr<MessageInstance>* instance) override {
    ComPtr<IRLMessageCenter> center;
    RLU_RETURN_IF_FAILED(::CoCreateInstance(kMessageComponentClsid, nullptr, CLSCTX_INPROC_SERVER,
                                            __uuidof(IRLMessageCenter), center.put_void()));
    if (!center) return E_NOINTERFACE;
    *instance = std::make_unique<ComMessageInstance>(std::move(center));
    return S_OK;
  }
};

}  // namespace

// The static is constructed on the first call, and every caller shares it; it has no data members.
MessageComponent& ProductionMessageComponent() {
  static ComMessageComponent component;
  return component;
}

}  // namespace rlu
