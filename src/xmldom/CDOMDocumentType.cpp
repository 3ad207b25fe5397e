/*
 * Reads a document type's name, entities and notations. Each is kept in a member after being
 * fetched, and assignment empties all three because they describe the former node.
 */
#include "xmldom/CDOMDocumentType.h"

#include "xmldom/CDOMNamedNodeMap.h"
#include "xmldom/DomCall.h"

using namespace rlu::xmldom;

CDOMDocumentType::CDOMDocumentType() noexcept = default;

CDOMDocumentType::CDOMDocumentType(const CDOMDocumentType& other) noexcept : CDOMNode(other) {}

CDOMDocumentType& CDOMDocumentType::operator=(const CDOMDocumentType& other) noexcept {
  if (this == &other) return *this;
  CDOMNode::operator=(other);
  m_name.reset();
  m_entities.reset();
  m_notations.reset();
  return *this;
}

// The unique_ptr members need CDOMNamedNodeMap complete here, which the include above provides.
CDOMDocumentType::~CDOMDocumentType() = default;

const BSTR& CDOMDocumentType::get_name() {
  return CachedText(m_name, Unknown(), &IXMLDOMDocumentType::get_name);
}

CDOMNamedNodeMap& CDOMDocumentType::get_entities() {
  return CachedWrapper(m_entities, Unknown(), &IXMLDOMDocumentType::get_entities);
}

CDOMNamedNodeMap& CDOMDocumentType::get_notations() {
  return CachedWrapper(m_notations, Unknown(), &IXMLDOMDocumentType::get_notations);
}
