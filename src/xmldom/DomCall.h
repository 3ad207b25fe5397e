// The one way every wrapper operation reaches MSXML: ask the stored pointer for the interface
// that declares the method, call it, release the interface, and shape the answer into the
// operation's result kind. The interface is taken from the member pointer itself, so an
// operation names only the MSXML method it forwards to.
//
// Nothing here throws except std::bad_alloc, when a text argument or a wrapper cannot be made;
// every reference taken before that point is owned and given back.
#pragma once

#include <windows.h>

#include <msxml2.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "com/Variant.h"
#include "xmldom/OwnedBstr.h"

namespace rlu::xmldom {

// mingw's MSXML headers carry no __uuidof, so the interfaces we ask for are listed here.
template <typename I>
struct InterfaceId;

#define RLU_XMLDOM_INTERFACE(I)                            \
  template <>                                              \
  struct InterfaceId<I> {                                  \
    static const IID& value() noexcept { return IID_##I; } \
  }
RLU_XMLDOM_INTERFACE(IXMLDOMNode);
RLU_XMLDOM_INTERFACE(IXMLDOMElement);
RLU_XMLDOM_INTERFACE(IXMLDOMAttribute);
RLU_XMLDOM_INTERFACE(IXMLDOMCharacterData);
RLU_XMLDOM_INTERFACE(IXMLDOMText);
RLU_XMLDOM_INTERFACE(IXMLDOMDocument);
RLU_XMLDOM_INTERFACE(IXMLDOMDocumentType);
RLU_XMLDOM_INTERFACE(IXMLDOMProcessingInstruction);
RLU_XMLDOM_INTERFACE(IXMLDOMNodeList);
RLU_XMLDOM_INTERFACE(IXMLDOMNamedNodeMap);
RLU_XMLDOM_INTERFACE(IXMLDOMImplementation);
RLU_XMLDOM_INTERFACE(IXMLDOMParseError);
#undef RLU_XMLDOM_INTERFACE

// What a member pointer to an MSXML method tells: the interface declaring it and the type its
// last (out) parameter points to.
template <typename M>
struct MsxmlMethod;

template <typename... Params>
struct LastParam {
  using Type = std::tuple_element_t<sizeof...(Params) - 1, std::tuple<Params...>>;
};
template <>
struct LastParam<> {
  using Type = void*;
};

template <typename I, typename... Params>
struct MsxmlMethod<HRESULT (I::*)(Params...)> {
  using Interface = I;
  using Out = std::remove_pointer_t<typename LastParam<Params...>::Type>;
};

template <typename M>
using OutOf = typename MsxmlMethod<M>::Out;

// A method MSXML declares on a base interface, to be asked for through a derived one (for
// example the `xml` property of a node, asked of a document).
template <typename I, typename Base, typename... Params>
constexpr auto On(HRESULT (Base::*method)(Params...)) noexcept -> HRESULT (I::*)(Params...) {
  static_assert(std::is_base_of_v<Base, I>);
  return method;
}

// `pointer` asked for I, without a reference of its own: the wrapper's own reference keeps the
// object alive. Null when the pointer is null or lacks I.
template <typename I>
I* Borrow(IUnknown* pointer) noexcept {
  if (!pointer) return nullptr;
  I* answer = nullptr;
  if (FAILED(pointer->QueryInterface(InterfaceId<I>::value(), reinterpret_cast<void**>(&answer))))
    return nullptr;
  if (answer) answer->Release();
  return answer;
}

// A text argument: MSXML expects a real BSTR, not a bare wide string. Null stays null.
// An in-parameter is only read during the call (a callee that keeps it makes its own copy), so
// a short text is laid out as a BSTR in place, length prefix and all, instead of a heap copy
// for every call; longer ones get a real BSTR.
class TextArgument {
 public:
  explicit TextArgument(const wchar_t* text) {
    if (!text) return;
    const size_t length = std::wcslen(text);
    if (length > kInlineLength) {
      heap_ = Bstr(text, static_cast<UINT>(length));
      value_ = heap_.get();
      return;
    }
    const UINT32 bytes = static_cast<UINT32>(length * sizeof(wchar_t));
    std::memcpy(inline_.header + sizeof(inline_.header) - sizeof(bytes), &bytes, sizeof(bytes));
    std::wmemcpy(inline_.text, text, length);
    inline_.text[length] = L'\0';
    value_ = inline_.text;
  }
  // value_ may point into this object.
  TextArgument(const TextArgument&) = delete;
  TextArgument& operator=(const TextArgument&) = delete;
  operator BSTR() const noexcept { return value_; }

 private:
  static constexpr size_t kInlineLength = 63;
  // The text sits where SysAllocString would put it: aligned, right after its byte count.
  struct Inline {
    alignas(8) unsigned char header[8];
    wchar_t text[kInlineLength + 1];
  };
  Inline inline_;
  Bstr heap_;
  BSTR value_ = nullptr;
};

// The same text as a BSTR-typed VARIANT, for MSXML's VARIANT-typed values. The VARIANT only
// borrows the text, so it is never cleared.
class TextVariant {
 public:
  explicit TextVariant(const wchar_t* text) : text_(text) {
    ::VariantInit(&value_);
    value_.vt = VT_BSTR;
    value_.bstrVal = text_;
  }
  TextVariant(const TextVariant&) = delete;
  TextVariant& operator=(const TextVariant&) = delete;
  const VARIANT& value() const noexcept { return value_; }

 private:
  TextArgument text_;
  VARIANT value_;
};

inline TextArgument Pass(const wchar_t* text) { return TextArgument(text); }
template <typename T>
const T& Pass(const T& value) noexcept {
  return value;
}

template <typename M, typename... Args>
HRESULT InvokeOn(IUnknown* pointer, M method, Args&&... args) noexcept {
  using I = typename MsxmlMethod<M>::Interface;
  if (!pointer) return E_POINTER;
  ComPtr<I> target;
  const HRESULT asked = pointer->QueryInterface(InterfaceId<I>::value(), target.put_void());
  if (FAILED(asked) || !target) return E_NOINTERFACE;
  return (target.get()->*method)(std::forward<Args>(args)...);
}

// Text arguments are turned into BSTRs before the interface is asked for, so a failed
// allocation leaves no reference behind.
template <typename M, typename... Args>
HRESULT Call(IUnknown* pointer, M method, const Args&... args) {
  return InvokeOn(pointer, method, Pass(args)...);
}

// Action: MSXML's result is dropped.
template <typename M, typename... Args>
void Act(IUnknown* pointer, M method, const Args&... args) {
  (void)Call(pointer, method, args...);
}

// Plain value: MSXML's answer, or the zero value when it gives none.
template <typename M, typename... Args>
OutOf<M> Value(IUnknown* pointer, M method, const Args&... args) {
  OutOf<M> answer{};
  if (FAILED(Call(pointer, method, args..., &answer))) return OutOf<M>{};
  return answer;
}

template <typename M, typename... Args>
bool Flag(IUnknown* pointer, M method, const Args&... args) {
  return Value(pointer, method, args...) == VARIANT_TRUE;
}

// New wrapper: a caller-owned W over MSXML's answer, null unless MSXML answered S_OK.
template <typename W, typename M, typename... Args>
W* NewWrapper(IUnknown* pointer, M method, const Args&... args) {
  using Out = std::remove_pointer_t<OutOf<M>>;
  Out* raw = nullptr;
  const HRESULT hr = Call(pointer, method, args..., &raw);
  const ComPtr<Out> answer = ComPtr<Out>::Attach(raw);
  if (hr != S_OK || !answer) return nullptr;
  auto wrapper = std::make_unique<W>();
  wrapper->Attach(answer.get());
  return wrapper.release();
}

// Cached wrapper: made empty on first use, re-pointed when MSXML answers S_OK, and emptied when
// it answers S_FALSE (no such node), so that a node gone since the last call is not shown
// still. An error leaves it as it was. The wrapper object itself stays, with its own caches:
// the caller may hold references to them.
template <typename W, typename M, typename... Args>
W& CachedWrapper(std::unique_ptr<W>& cache, IUnknown* pointer, M method, const Args&... args) {
  using Out = std::remove_pointer_t<OutOf<M>>;
  if (!cache) cache = std::make_unique<W>();
  Out* raw = nullptr;
  const HRESULT hr = Call(pointer, method, args..., &raw);
  const ComPtr<Out> answer = ComPtr<Out>::Attach(raw);
  if (hr == S_OK && answer) {
    cache->Attach(answer.get());
  } else if (hr == S_FALSE) {
    cache->Attach(nullptr);
  }
  return *cache;
}

// Text out of MSXML, whether it comes as a BSTR or a VARIANT; only a VARIANT holding a BSTR
// counts as text.
inline BSTR TakeText(HRESULT hr, Bstr& text) noexcept {
  return FAILED(hr) ? nullptr : text.release();
}
inline BSTR TakeText(HRESULT hr, Variant& value) noexcept {
  return FAILED(hr) ? nullptr : value.releaseBstr();
}

template <typename M>
using TextHolder = std::conditional_t<std::is_same_v<OutOf<M>, VARIANT>, Variant, Bstr>;

// Caller-owned text: a BSTR the caller frees, null when MSXML gives none.
template <typename M, typename... Args>
BSTR OwnedText(IUnknown* pointer, M method, const Args&... args) {
  TextHolder<M> text;
  const HRESULT hr = Call(pointer, method, args..., text.put());
  return TakeText(hr, text);
}

// Cached text: replaces the previous text in `cache` and returns a reference to the slot.
template <typename M, typename... Args>
const BSTR& CachedText(OwnedBstr& cache, IUnknown* pointer, M method, const Args&... args) {
  cache.reset(OwnedText(pointer, method, args...));
  return cache.get();
}

// A borrowed node for MSXML's VARIANT-typed node arguments; empty stays VT_NULL ("none").
inline VARIANT NodeArgument(IXMLDOMNode* node) noexcept {
  VARIANT value;
  ::VariantInit(&value);
  if (node) {
    value.vt = VT_DISPATCH;
    value.pdispVal = node;
  } else {
    value.vt = VT_NULL;
  }
  return value;
}

inline VARIANT_BOOL ToVariantBool(bool value) noexcept {
  return value ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace rlu::xmldom
