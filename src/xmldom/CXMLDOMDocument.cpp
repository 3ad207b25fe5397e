#include "xmldom/CXMLDOMDocument.h"

#include "xmldom/CXMLParseError.h"
#include "xmldom/DomCall.h"
#include "xmldom/MsxmlIds.h"

using namespace rlu::xmldom;

CXMLDOMDocument::CXMLDOMDocument() noexcept = default;

CXMLDOMDocument::CXMLDOMDocument(const CXMLDOMDocument& other) noexcept : CDOMDocument(other) {}

CXMLDOMDocument& CXMLDOMDocument::operator=(const CXMLDOMDocument& other) noexcept {
  if (this == &other) return *this;
  CDOMDocument::operator=(other);
  m_parseError.reset();
  return *this;
}

CXMLDOMDocument::~CXMLDOMDocument() = default;

CXMLParseError& CXMLDOMDocument::get_parseError() {
  return CachedWrapper(m_parseError, Unknown(), &IXMLDOMDocument::get_parseError);
}

bool CXMLDOMDocument::init() {
  rlu::ComPtr<IUnknown> document;
  if (::CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                         document.put_void()) != S_OK ||
      !document)
    return false;
  // MSXML loads asynchronously by default; callers read the tree right after load(), so it
  // must be complete by then. The security defaults are left exactly as MSXML 6 sets them.
  Act(document.get(), &IXMLDOMDocument::put_async, VARIANT_FALSE);
  Attach(document.get());
  return true;
}

BSTR CXMLDOMDocument::getXML() {
  return OwnedText(Unknown(), On<IXMLDOMDocument>(&IXMLDOMNode::get_xml));
}

bool CXMLDOMDocument::putXML(const wchar_t* text) {
  VARIANT_BOOL loaded = VARIANT_FALSE;
  return Call(Unknown(), &IXMLDOMDocument::loadXML, text, &loaded) == S_OK &&
         loaded == VARIANT_TRUE;
}

bool CXMLDOMDocument::load(const wchar_t* path) {
  const rlu::Variant source(path);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  return Call(Unknown(), &IXMLDOMDocument::load, source.value(), &loaded) == S_OK &&
         loaded == VARIANT_TRUE;
}
