/*
 * Reads and writes one attribute through IXMLDOMAttribute. Name and value are fetched into
 * per-wrapper caches, which copies don't share.
 */
#include "xmldom/CDOMAttribute.h"

#include "xmldom/DomCall.h"

using namespace rlu::xmldom;

CDOMAttribute::CDOMAttribute() noexcept = default;

CDOMAttribute::CDOMAttribute(const CDOMAttribute& other) noexcept : CDOMNode(other) {}

CDOMAttribute& CDOMAttribute::operator=(const CDOMAttribute& other) noexcept {
  if (this == &other) return *this;
  CDOMNode::operator=(other);
  m_name.reset();
  // The caches describe the previous node, so they must go once the base holds another one.
  m_value.reset();
  return *this;
}

CDOMAttribute::~CDOMAttribute() = default;

const BSTR& CDOMAttribute::get_name() {
  return CachedText(m_name, Unknown(), &IXMLDOMAttribute::get_name);
}

bool CDOMAttribute::get_specified() {
  // IXMLDOMNode declares get_specified, so On names the attribute interface for the call.
  return Flag(Unknown(), On<IXMLDOMAttribute>(&IXMLDOMNode::get_specified));
}

const BSTR& CDOMAttribute::get_value() {
  return CachedText(m_value, Unknown(), &IXMLDOMAttribute::get_value);
}

void CDOMAttribute::set_value(const wchar_t* value) {
  const TextVariant text(value);
  Act(Unknown(), &IXMLDOMAttribute::put_value, text.value());
}

CDOMAttribute::operator IXMLDOMAttribute*() const noexcept {
  return Borrow<IXMLDOMAttribute>(Unknown());
}
