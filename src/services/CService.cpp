/*
 * Serves the properties of one update channel straight from the attributes of the element in
 * m_element, keeping no copy of any value. The property methods mostly just pick an attribute
 * name; GetText, GetFlag and PutFlag do the reading and writing. put_SetService has to bind an
 * element first, since until then those helpers return OLE_E_BLANK. Code that may throw runs
 * inside ComGuard because an exception leaving a noexcept method would end the process.
 */
#include "services/CService.h"

#include <cstdint>

#include "channelstore/ChannelFileLayout.h"
#include "com/Bstr.h"
#include "com/ComGuard.h"
#include "com/ComPtr.h"
#include "services/ServiceAttributes.h"
#include "xmldom/CDOMNode.h"

using namespace rlu::service;

HRESULT CService::Create(IUnknown* outer, REFIID iid, void** out) noexcept {
  if (outer) {
    // COM callers may look at the out pointer even after a failure, so it must not keep an old
    // value.
    if (out) *out = nullptr;
    return CLASS_E_NOAGGREGATION;
  }
  return CreateInstance(nullptr, iid, out);
}

STDMETHODIMP CService::get_Name(BSTR* pVal) noexcept { return GetText(kName, pVal); }

STDMETHODIMP CService::get_ForegroundDownloadEnabled(BOOL* pVal) noexcept {
  return GetFlag(kForegroundEnabled, pVal);
}

STDMETHODIMP CService::put_ForegroundDownloadEnabled(BOOL newVal) noexcept {
  return PutFlag(kForegroundEnabled, newVal);
}

STDMETHODIMP CService::get_BackgroundDownloadEnabled(BOOL* pVal) noexcept {
  return GetFlag(kBackgroundEnabled, pVal);
}

STDMETHODIMP CService::put_BackgroundDownloadEnabled(BOOL newVal) noexcept {
  return PutFlag(kBackgroundEnabled, newVal);
}

STDMETHODIMP CService::get_LastUpdate(BSTR* pVal) noexcept { return GetText(kLastUpdate, pVal); }

STDMETHODIMP CService::get_Active(BOOL* pVal) noexcept { return GetFlag(kActive, pVal); }

STDMETHODIMP CService::put_Active(BOOL newVal) noexcept { return PutFlag(kActive, newVal); }

STDMETHODIMP CService::get_Hidden(BOOL* pVal) noexcept { return GetFlag(kHidden, pVal); }

STDMETHODIMP CService::put_Hidden(BOOL newVal) noexcept { return PutFlag(kHidden, newVal); }

STDMETHODIMP CService::put_SetService(ULONGLONG newVal) noexcept {
  return rlu::ComGuard([&]() -> HRESULT {
    // Only the collection calls this, with a wrapper of its own; the address cannot be checked
    // beyond being there, but what it holds can.
    const auto* node = reinterpret_cast<const CDOMNode*>(static_cast<std::uintptr_t>(newVal));
    if (!node) return E_INVALIDARG;
    IUnknown* unknown = static_cast<const CDOMBase&>(*node);
    rlu::ComPtr<IUnknown> element;
    // The query only tests that the node is an element; the ComPtr drops this reference on return,
    // and the lasting binding is made by Attach below.
    if (!unknown || FAILED(unknown->QueryInterface(IID_IXMLDOMElement, element.put_void()))) {
      return E_INVALIDARG;
    }
    auto bound = std::make_unique<CDOMElement>();
    bound->Attach(unknown);
    // Replaced only once the new wrapper is attached: if an earlier step fails or throws, the
    // service stays bound to its previous element.
    m_element = std::move(bound);
    return S_OK;
  });
}

STDMETHODIMP CService::get_HTMLDescriptionFile(int, BSTR* pVal) noexcept {
  // The stored text already is the description's full path; the kind is kept in "HTMLPATH".
  return GetText(kHtmlDescriptionFile, pVal);
}

STDMETHODIMP CService::put_HTMLDescriptionFile(int flag, BSTR newVal) noexcept {
  if (!m_element) return OLE_E_BLANK;
  return rlu::ComGuard([&] {
    // MSXML stores a null BSTR as COM's empty text: the element then holds an empty description.
    m_element->setAttribute(kHtmlDescriptionFile, newVal);
    // Written second, so a throw while storing the text leaves the old kind in place.
    m_element->setAttribute(kHtmlPath, rlu::channel_file::HtmlPathFlag(flag));
    return S_OK;
  });
}

STDMETHODIMP CService::GetHTMLPath(BSTR* path) noexcept { return GetText(kHtmlPath, path); }

STDMETHODIMP CService::get_AlwaysUpdate(long* pVal) noexcept {
  return GetFlag(kAlwaysUpdate, pVal);
}

STDMETHODIMP CService::put_AlwaysUpdate(long newVal) noexcept {
  return PutFlag(kAlwaysUpdate, newVal);
}

// The string handed out belongs to the caller, who frees it.
HRESULT CService::GetText(const wchar_t* attribute, BSTR* value) noexcept {
  if (!value) return E_POINTER;
  *value = nullptr;
  if (!m_element) return OLE_E_BLANK;
  return rlu::ComGuard([&] {
    *value = m_element->getAttribute(attribute);
    return S_OK;
  });
}

// A template because BOOL is an int and AlwaysUpdate uses long: pointers to the two don't convert
// to each other.
template <typename Flag>
HRESULT CService::GetFlag(const wchar_t* attribute, Flag* value) noexcept {
  if (!value) return E_POINTER;
  *value = 0;
  if (!m_element) return OLE_E_BLANK;
  return rlu::ComGuard([&] {
    const rlu::Bstr text = Attribute(*m_element, attribute);
    *value = IsTrueText(text.get()) ? 1 : 0;
    return S_OK;
  });
}

HRESULT CService::PutFlag(const wchar_t* attribute, long value) noexcept {
  if (!m_element) return OLE_E_BLANK;
  return rlu::ComGuard([&] {
    // Any nonzero value counts as set: 1 and -1 both store kTrue.
    m_element->setAttribute(attribute, value ? kTrue : kFalse);
    return S_OK;
  });
}
