/*
 * Reads and changes an element's tag name and attributes through IXMLDOMElement. Only the tag name
 * is cached; attribute reads go to MSXML on every call, so they see changes made through other
 * wrappers of the same element.
 */
#include "xmldom/CDOMElement.h"

#include "xmldom/CDOMAttribute.h"
#include "xmldom/CDOMNodeList.h"
#include "xmldom/DomCall.h"

using namespace rlu::xmldom;

CDOMElement::CDOMElement() noexcept = default;

CDOMElement::CDOMElement(const CDOMElement& other) noexcept : CDOMNode(other) {}

CDOMElement& CDOMElement::operator=(const CDOMElement& other) noexcept {
  if (this == &other) return *this;
  CDOMNode::operator=(other);
  m_tagName.reset();
  return *this;
}

CDOMElement::~CDOMElement() = default;

const BSTR& CDOMElement::get_tagName() {
  return CachedText(m_tagName, Unknown(), &IXMLDOMElement::get_tagName);
}

BSTR CDOMElement::getAttribute(const wchar_t* name) {
  return OwnedText(Unknown(), &IXMLDOMElement::getAttribute, name);
}

void CDOMElement::setAttribute(const wchar_t* name, const wchar_t* value) {
  // MSXML takes attribute values as a VARIANT; the named local keeps it alive until the call
  // returns.
  const TextVariant text(value);
  Act(Unknown(), &IXMLDOMElement::setAttribute, name, text.value());
}

void CDOMElement::removeAttribute(const wchar_t* name) {
  Act(Unknown(), &IXMLDOMElement::removeAttribute, name);
}

CDOMAttribute* CDOMElement::getAttributeNode(const wchar_t* name) {
  return NewWrapper<CDOMAttribute>(Unknown(), &IXMLDOMElement::getAttributeNode, name);
}

CDOMAttribute* CDOMElement::setAttributeNode(const CDOMAttribute& attribute) {
  // The attribute converts to its borrowed interface pointer, so the caller's wrapper keeps its
  // own reference and remains usable afterwards.
  return NewWrapper<CDOMAttribute>(Unknown(), &IXMLDOMElement::setAttributeNode, attribute);
}

CDOMAttribute* CDOMElement::removeAttributeNode(const CDOMAttribute& attribute) {
  return NewWrapper<CDOMAttribute>(Unknown(), &IXMLDOMElement::removeAttributeNode, attribute);
}

CDOMNodeList* CDOMElement::getElementsByTagName(const wchar_t* name) {
  return NewWrapper<CDOMNodeList>(Unknown(), &IXMLDOMElement::getElementsByTagName, name);
}

// Merges adjacent text nodes below the element: neighbours "ab" and "cd" become one node "abcd".
void CDOMElement::normalize() { Act(Unknown(), &IXMLDOMElement::normalize); }
