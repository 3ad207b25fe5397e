#include "servicemanager/agent/CAgentEventSink.h"

#include <oleauto.h>

#include <array>

#include "com/ComGuard.h"
#include "com/HResult.h"
#include "com/SrwLock.h"
#include "com/Variant.h"

namespace rlu {
namespace {

constexpr DISPID kChannelStatus = 1;
constexpr DISPID kChannelDownloadComplete = 2;

// The handled events and the types their handlers take, in declaration order.
struct EventHandling {
  DISPID id;
  UINT count;
  std::array<VARTYPE, 3> types;
};
constexpr EventHandling kHandled[] = {
    {kChannelStatus, 3, {VT_BSTR, VT_I4, VT_BSTR}},
    {kChannelDownloadComplete, 1, {VT_BSTR}},
};

const EventHandling* HandlingOf(DISPID id) noexcept {
  for (const EventHandling& handling : kHandled) {
    if (handling.id == id) return &handling;
  }
  return nullptr;
}

// A function description held for a scope.
class FuncDesc {
 public:
  explicit FuncDesc(ITypeInfo& info) noexcept : info_(info) {}
  ~FuncDesc() {
    if (desc_) info_.ReleaseFuncDesc(desc_);
  }
  FuncDesc(const FuncDesc&) = delete;
  FuncDesc& operator=(const FuncDesc&) = delete;

  HRESULT Find(DISPID id) noexcept {
    TYPEATTR* attr = nullptr;
    RLU_RETURN_IF_FAILED(info_.GetTypeAttr(&attr));
    const UINT count = attr->cFuncs;
    info_.ReleaseTypeAttr(attr);
    for (UINT index = 0; index < count; ++index) {
      FUNCDESC* desc = nullptr;
      RLU_RETURN_IF_FAILED(info_.GetFuncDesc(index, &desc));
      if (desc->memid == id) {
        desc_ = desc;
        return S_OK;
      }
      info_.ReleaseFuncDesc(desc);
    }
    return DISP_E_MEMBERNOTFOUND;
  }
  const FUNCDESC* operator->() const noexcept { return desc_; }

 private:
  ITypeInfo& info_;
  FUNCDESC* desc_ = nullptr;
};

// The variant type a parameter's declared type comes down to: aliases are followed to their
// base type, an enumeration counts as a long. VT_EMPTY when it names nothing a handler takes.
VARTYPE BaseType(ITypeInfo& info, const TYPEDESC& declared) noexcept {
  // A user-defined step carries its reference by value, so the copy stays good after the
  // attribute it came from is released.
  TYPEDESC type = declared;
  ComPtr<ITypeInfo> current(&info);
  // A chain of aliases ends; a broken library must not keep us here.
  for (int depth = 0; depth < 16 && type.vt == VT_USERDEFINED; ++depth) {
    ComPtr<ITypeInfo> referenced;
    if (FAILED(current->GetRefTypeInfo(type.hreftype, referenced.put()))) return VT_EMPTY;
    TYPEATTR* attr = nullptr;
    if (FAILED(referenced->GetTypeAttr(&attr))) return VT_EMPTY;
    const TYPEKIND kind = attr->typekind;
    const TYPEDESC alias = attr->tdescAlias;
    referenced->ReleaseTypeAttr(attr);
    if (kind == TKIND_ENUM) return VT_I4;
    if (kind != TKIND_ALIAS) return VT_EMPTY;
    type = alias;
    current = std::move(referenced);
  }
  if (type.vt == VT_USERDEFINED) return VT_EMPTY;
  return type.vt;
}

}  // namespace

HRESULT CAgentEventSink::Create(AgentEventHandler& handler, AgentBinding& binding,
                                ComPtr<CAgentEventSink>* sink) noexcept {
  if (!sink) return E_POINTER;
  ComPtr<IDispatch> dispatch;
  RLU_RETURN_IF_FAILED(
      CreateInstance(nullptr, IID_IDispatch, dispatch.put_void(), handler, binding));
  *sink = ComPtr<CAgentEventSink>(static_cast<CAgentEventSink*>(dispatch.get()));
  return S_OK;
}

HRESULT CAgentEventSink::queryExtraInterface(REFIID iid, void** out) noexcept {
  if (iid != DIID__IChNotifyEvents) return E_NOINTERFACE;
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

void CAgentEventSink::Detach() noexcept {
  // Waits for a handler being looked up on an RPC thread; one already held runs to its end on
  // the reference it holds.
  const SrwLockGuard lock(lock_, SrwLockGuard::kExclusive);
  handler_ = nullptr;
}

HRESULT CAgentEventSink::EventTypeInfo(LCID locale, ITypeInfo** info) noexcept {
  {
    const SrwLockGuard lock(lock_, SrwLockGuard::kShared);
    if (eventInfo_ && eventInfoLocale_ == locale) {
      *info = ComPtr<ITypeInfo>(eventInfo_).detach();
      return S_OK;
    }
  }
  // Loaded outside the lock; two threads loading at once both get a good one.
  ComPtr<ITypeInfo> loaded;
  RLU_RETURN_IF_FAILED(binding_.LoadEventTypeInfo(locale, loaded.put()));
  if (!loaded) return E_FAIL;
  *info = ComPtr<ITypeInfo>(loaded).detach();
  ComPtr<ITypeInfo> replaced;
  {
    const SrwLockGuard lock(lock_, SrwLockGuard::kExclusive);
    replaced = std::move(eventInfo_);
    eventInfo_ = std::move(loaded);
    eventInfoLocale_ = locale;
  }
  return S_OK;
}

STDMETHODIMP CAgentEventSink::GetTypeInfoCount(UINT* count) noexcept {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

STDMETHODIMP CAgentEventSink::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) noexcept {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return EventTypeInfo(locale, info);
}

STDMETHODIMP CAgentEventSink::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) noexcept {
  if (!names || !ids) return E_POINTER;
  ComPtr<ITypeInfo> info;
  RLU_RETURN_IF_FAILED(EventTypeInfo(locale, info.put()));
  return info->GetIDsOfNames(names, count, ids);
}

STDMETHODIMP CAgentEventSink::Invoke(DISPID id, REFIID, LCID locale, WORD, DISPPARAMS* parameters,
                                     VARIANT*, EXCEPINFO*, UINT* argumentError) noexcept {
  return ComGuard([&]() -> HRESULT {
    const EventHandling* handling = HandlingOf(id);
    if (!handling) return S_OK;
    ComPtr<ITypeInfo> info;
    RLU_RETURN_IF_FAILED(EventTypeInfo(locale, info.put()));
    FuncDesc desc(*info.get());
    RLU_RETURN_IF_FAILED(desc.Find(id));
    const UINT count = static_cast<UINT>(desc->cParams);
    if (count > kMostParameters) return E_FAIL;
    // The handler takes what the agent's library declares, or the event is not the one it knows.
    if (count != handling->count) return DISP_E_BADPARAMCOUNT;
    const UINT received = parameters ? parameters->cArgs : 0;
    if (received != count) return DISP_E_BADPARAMCOUNT;
    const UINT named = parameters ? parameters->cNamedArgs : 0;
    if (named > received || (named && !parameters->rgdispidNamedArgs)) return E_INVALIDARG;
    if (received && !parameters->rgvarg) return E_POINTER;

    // The caller's array holds the named arguments first, then the positional ones in reverse.
    std::array<const VARIANT*, kMostParameters> ordered{};
    std::array<UINT, kMostParameters> source{};
    for (UINT index = 0; index < received; ++index) {
      UINT position = received - 1 - index;
      if (index < named) {
        const DISPID wanted = parameters->rgdispidNamedArgs[index];
        if (wanted < 0 || static_cast<UINT>(wanted) >= count) return DISP_E_PARAMNOTFOUND;
        position = static_cast<UINT>(wanted);
      }
      if (ordered[position]) return DISP_E_PARAMNOTFOUND;
      ordered[position] = &parameters->rgvarg[index];
      source[position] = index;
    }

    // Arguments of the declared type are passed as they came (a null text stays null); the
    // others are converted into copies of our own.
    std::array<Variant, kMostParameters> converted;
    std::array<const VARIANT*, kMostParameters> values{};
    for (UINT position = 0; position < count; ++position) {
      const VARTYPE declared = BaseType(*info.get(), desc->lprgelemdescParam[position].tdesc);
      const auto mismatch = [&] {
        if (argumentError) *argumentError = source[position];
        return DISP_E_TYPEMISMATCH;
      };
      if (declared != handling->types[position]) return mismatch();
      if (ordered[position]->vt == declared) {
        values[position] = ordered[position];
        continue;
      }
      Variant plain;
      const HRESULT copied = ::VariantCopyInd(plain.get(), const_cast<VARIANT*>(ordered[position]));
      if (copied == E_OUTOFMEMORY) return copied;
      if (FAILED(copied)) return mismatch();
      const HRESULT changed =
          plain.type() == declared
              ? ::VariantCopy(converted[position].get(), plain.get())
              : ::VariantChangeType(converted[position].get(), plain.get(), 0, declared);
      if (changed == E_OUTOFMEMORY) return changed;
      if (FAILED(changed)) return mismatch();
      values[position] = converted[position].get();
    }

    // The handler is held for the call: on another thread its owner may be going away, and
    // one whose last reference has gone is not resurrected.
    AgentEventHandler* handler = nullptr;
    {
      const SrwLockGuard lock(lock_, SrwLockGuard::kShared);
      if (handler_ && handler_->TryHold()) handler = handler_;
    }
    if (!handler) return S_OK;
    // What the handler does with the event is its own affair; the agent learns only that it
    // arrived.
    if (id == kChannelStatus) {
      handler->OnAgentChannelStatus(values[0]->bstrVal, values[1]->lVal, values[2]->bstrVal);
    } else {
      handler->OnAgentChannelDownloadComplete(values[0]->bstrVal);
    }
    handler->Unhold();
    return S_OK;
  });
}

}  // namespace rlu
