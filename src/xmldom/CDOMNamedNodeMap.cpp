/*
 * Forwards the size, lookups and edits of a named node map to MSXML, with no caches of its own.
 * Each node result is a new wrapper that the caller deletes, and is null unless MSXML answers S_OK
 * with a node.
 */
#include "xmldom/CDOMNamedNodeMap.h"

#include "xmldom/CDOMNode.h"
#include "xmldom/DomCall.h"

using namespace rlu::xmldom;

CDOMNamedNodeMap::CDOMNamedNodeMap() noexcept = default;

CDOMNamedNodeMap::~CDOMNamedNodeMap() = default;

unsigned long CDOMNamedNodeMap::get_length() {
  // A failed call yields the zero value, so an empty wrapper reports length 0.
  return static_cast<unsigned long>(Value(Unknown(), &IXMLDOMNamedNodeMap::get_length));
}

CDOMNode* CDOMNamedNodeMap::getNamedItem(const wchar_t* name) {
  return NewWrapper<CDOMNode>(Unknown(), &IXMLDOMNamedNodeMap::getNamedItem, name);
}

CDOMNode* CDOMNamedNodeMap::setNamedItem(const CDOMNode& node) {
  // `node` converts to a borrowed IXMLDOMNode pointer for the call, so the caller's wrapper keeps
  // its own reference.
  return NewWrapper<CDOMNode>(Unknown(), &IXMLDOMNamedNodeMap::setNamedItem, node);
}

CDOMNode* CDOMNamedNodeMap::removeNamedItem(const wchar_t* name) {
  return NewWrapper<CDOMNode>(Unknown(), &IXMLDOMNamedNodeMap::removeNamedItem, name);
}

CDOMNode* CDOMNamedNodeMap::item(long index) {
  return NewWrapper<CDOMNode>(Unknown(), &IXMLDOMNamedNodeMap::get_item, index);
}
