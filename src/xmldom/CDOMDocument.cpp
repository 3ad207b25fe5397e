/*
 * Gives access to a document's root element, implementation and type, and creates nodes for it.
 * The first three are wrappers kept in members and handed out by reference, while the factory
 * methods and the tag search hand out a raw pointer that this object does not keep. Each call goes
 * to the MSXML object that the base class holds.
 */
#include "xmldom/CDOMDocument.h"

#include "xmldom/CDOMAttribute.h"
#include "xmldom/CDOMCDATASection.h"
#include "xmldom/CDOMComment.h"
#include "xmldom/CDOMDocumentFragment.h"
#include "xmldom/CDOMDocumentType.h"
#include "xmldom/CDOMElement.h"
#include "xmldom/CDOMEntityReference.h"
#include "xmldom/CDOMImplementation.h"
#include "xmldom/CDOMNodeList.h"
#include "xmldom/CDOMProcessingInstruction.h"
#include "xmldom/CDOMText.h"
#include "xmldom/DomCall.h"

using namespace rlu::xmldom;

CDOMDocument::CDOMDocument() noexcept = default;

// Only the node is shared; the copy starts with empty members and makes child wrappers of its own.
CDOMDocument::CDOMDocument(const CDOMDocument& other) noexcept : CDOMNode(other) {}

CDOMDocument& CDOMDocument::operator=(const CDOMDocument& other) noexcept {
  if (this == &other) return *this;
  CDOMNode::operator=(other);
  // These wrappers belong to the old document. Resetting them destroys them, so references
  // obtained earlier from the getters dangle after an assignment.
  m_documentElement.reset();
  m_implementation.reset();
  m_doctype.reset();
  return *this;
}

// Defined here because the header only forward-declares the member types, and unique_ptr needs
// them complete to delete them.
CDOMDocument::~CDOMDocument() = default;

// The wrapper stays owned by m_documentElement: callers must not delete it or use it after this
// object is gone.
CDOMElement& CDOMDocument::get_documentElement() {
  return CachedWrapper(m_documentElement, Unknown(), &IXMLDOMDocument::get_documentElement);
}

CDOMImplementation& CDOMDocument::get_implementation() {
  return CachedWrapper(m_implementation, Unknown(), &IXMLDOMDocument::get_implementation);
}

CDOMDocumentType& CDOMDocument::get_doctype() {
  return CachedWrapper(m_doctype, Unknown(), &IXMLDOMDocument::get_doctype);
}

// The wrapper is not stored here, so releasing it is up to the caller, as with the other create
// methods.
CDOMElement* CDOMDocument::createElement(const wchar_t* tagName) {
  return NewWrapper<CDOMElement>(Unknown(), &IXMLDOMDocument::createElement, tagName);
}

CDOMDocumentFragment* CDOMDocument::createDocumentFragment() {
  return NewWrapper<CDOMDocumentFragment>(Unknown(), &IXMLDOMDocument::createDocumentFragment);
}

CDOMText* CDOMDocument::createTextNode(const wchar_t* data) {
  return NewWrapper<CDOMText>(Unknown(), &IXMLDOMDocument::createTextNode, data);
}

CDOMComment* CDOMDocument::createComment(const wchar_t* data) {
  return NewWrapper<CDOMComment>(Unknown(), &IXMLDOMDocument::createComment, data);
}

CDOMCDATASection* CDOMDocument::createCDATASection(const wchar_t* data) {
  return NewWrapper<CDOMCDATASection>(Unknown(), &IXMLDOMDocument::createCDATASection, data);
}

CDOMProcessingInstruction* CDOMDocument::createProcessingInstruction(const wchar_t* target,
                                                                     const wchar_t* data) {
  return NewWrapper<CDOMProcessingInstruction>(
      Unknown(), &IXMLDOMDocument::createProcessingInstruction, target, data);
}

CDOMAttribute* CDOMDocument::createAttribute(const wchar_t* name) {
  return NewWrapper<CDOMAttribute>(Unknown(), &IXMLDOMDocument::createAttribute, name);
}

CDOMEntityReference* CDOMDocument::createEntityReference(const wchar_t* name) {
  return NewWrapper<CDOMEntityReference>(Unknown(), &IXMLDOMDocument::createEntityReference, name);
}

CDOMNodeList* CDOMDocument::getElementsByTagName(const wchar_t* tagName) {
  return NewWrapper<CDOMNodeList>(Unknown(), &IXMLDOMDocument::getElementsByTagName, tagName);
}
