/*
 * Forwards the length and item queries to MSXML on every call and keeps no copy of the answers, so
 * changes to the live list show up at once.
 */
#include "xmldom/CDOMNodeList.h"

#include "xmldom/CDOMNode.h"
#include "xmldom/DomCall.h"

using namespace rlu::xmldom;

CDOMNodeList::CDOMNodeList() noexcept = default;

CDOMNodeList::~CDOMNodeList() = default;

unsigned long CDOMNodeList::get_length() {
  return static_cast<unsigned long>(Value(Unknown(), &IXMLDOMNodeList::get_length));
}

CDOMNode* CDOMNodeList::item(long index) {
  return NewWrapper<CDOMNode>(Unknown(), &IXMLDOMNodeList::get_item, index);
}
