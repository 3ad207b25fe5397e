#include "xmldom/CXMLDOMDocument.h"

#include <utility>

#include "com/Bstr.h"
#include "com/ComPtr.h"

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

namespace {

// What MSXML 6 sets by default, set again on every document: an MSXML that processes DTDs or
// fetches external resources unless told otherwise must not do so for us. A property an MSXML
// does not know changes nothing, and the document-type check after every load still holds.
void SetSafeProperties(IUnknown* document) {
  rlu::ComPtr<IXMLDOMDocument2> settings;
  if (FAILED(document->QueryInterface(IID_IXMLDOMDocument2, settings.put_void())) || !settings) {
    return;
  }
  struct Property {
    const wchar_t* name;
    VARIANT_BOOL value;
  };
  static constexpr Property kProperties[] = {
      {L"ProhibitDTD", VARIANT_TRUE},
      {L"ResolveExternals", VARIANT_FALSE},
      {L"AllowDocumentFunction", VARIANT_FALSE},
      {L"AllowXsltScript", VARIANT_FALSE},
  };
  for (const Property& property : kProperties) {
    const rlu::Bstr name(property.name);
    VARIANT value;
    value.vt = VT_BOOL;
    value.boolVal = property.value;
    (void)settings->setProperty(name.get(), value);
  }
  (void)settings->put_validateOnParse(VARIANT_FALSE);
  (void)settings->put_resolveExternals(VARIANT_FALSE);
}

// Whether the parsed document came with a document type declaration. A service guide never
// has one, and its attribute defaults and entities would put text into the tree that the file
// does not show.
bool HasDocumentType(IUnknown* unknown) {
  rlu::ComPtr<IXMLDOMDocument> document;
  if (FAILED(unknown->QueryInterface(IID_IXMLDOMDocument, document.put_void())) || !document) {
    return true;
  }
  rlu::ComPtr<IXMLDOMDocumentType> doctype;
  if (SUCCEEDED(document->get_doctype(doctype.put())) && doctype) return true;
  // Asked of the children too, for an MSXML that does not answer get_doctype.
  rlu::ComPtr<IXMLDOMNode> child;
  if (FAILED(document->get_firstChild(child.put()))) return true;
  while (child) {
    DOMNodeType type = NODE_INVALID;
    if (FAILED(child->get_nodeType(&type)) || type == NODE_DOCUMENT_TYPE) return true;
    rlu::ComPtr<IXMLDOMNode> next;
    if (FAILED(child->get_nextSibling(next.put()))) return true;
    child = std::move(next);
  }
  return false;
}

}  // namespace

bool CXMLDOMDocument::init() {
  rlu::ComPtr<IUnknown> document;
  if (::CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                         document.put_void()) != S_OK ||
      !document)
    return false;
  // MSXML loads asynchronously by default; callers read the tree right after load(), so it
  // must be complete by then.
  Act(document.get(), &IXMLDOMDocument::put_async, VARIANT_FALSE);
  SetSafeProperties(document.get());
  Attach(document.get());
  return true;
}

BSTR CXMLDOMDocument::getXML() {
  return OwnedText(Unknown(), On<IXMLDOMDocument>(&IXMLDOMNode::get_xml));
}

bool CXMLDOMDocument::Parsed(HRESULT result, VARIANT_BOOL loaded) {
  if (result != S_OK || loaded != VARIANT_TRUE) return false;
  IUnknown* document = Unknown();
  if (!document || !HasDocumentType(document)) return true;
  // Nothing of a refused document stays behind for a caller that reads on.
  VARIANT_BOOL emptied = VARIANT_FALSE;
  (void)Call(document, &IXMLDOMDocument::loadXML, L"", &emptied);
  return false;
}

bool CXMLDOMDocument::putXML(const wchar_t* text) {
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const HRESULT result = Call(Unknown(), &IXMLDOMDocument::loadXML, text, &loaded);
  return Parsed(result, loaded);
}

bool CXMLDOMDocument::load(const wchar_t* path) {
  const rlu::Variant source(path);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const HRESULT result = Call(Unknown(), &IXMLDOMDocument::load, source.value(), &loaded);
  return Parsed(result, loaded);
}
