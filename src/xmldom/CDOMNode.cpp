#include "xmldom/CDOMNode.h"

#include <initializer_list>
#include <utility>

#include "xmldom/CDOMDocument.h"
#include "xmldom/CDOMNamedNodeMap.h"
#include "xmldom/CDOMNodeList.h"
#include "xmldom/DomCall.h"

using namespace rlu::xmldom;

CDOMNode::CDOMNode() noexcept : m_nodeType(NODE_INVALID) {}

CDOMNode::CDOMNode(const CDOMNode& other) noexcept : CDOMBase(other), m_nodeType(NODE_INVALID) {}

CDOMNode& CDOMNode::operator=(const CDOMNode& other) noexcept {
  if (this == &other) return *this;
  // The pointer is taken first: `other` may be one of the caches emptied below.
  CDOMBase::operator=(other);
  m_nodeName.reset();
  m_nodeValue.reset();
  m_nodeType = NODE_INVALID;
  m_parentNode.reset();
  m_childNodes.reset();
  m_firstChild.reset();
  m_lastChild.reset();
  m_previousSibling.reset();
  m_nextSibling.reset();
  m_attributes.reset();
  m_ownerDocument.reset();
  return *this;
}

CDOMNode::~CDOMNode() {
  // A walk along siblings through the cached wrappers nests each wrapper in the one before it,
  // as deep as the walk went; destroying that nest member by member would recurse once per node
  // and overflow the stack after a few thousand. So it is taken apart in a loop: the wrappers
  // still to go form one list, linked through their next-sibling caches.
  std::unique_ptr<CDOMNode> pending = std::move(m_nextSibling);
  while (std::unique_ptr<CDOMNode> nested = TakeNestedNode()) Prepend(std::move(nested), pending);
  while (pending) {
    if (std::unique_ptr<CDOMNode> nested = pending->TakeNestedNode())
      Prepend(std::move(nested), pending);
    else
      pending = std::move(pending->m_nextSibling);  // the old head has nothing nested left
  }
}

std::unique_ptr<CDOMNode> CDOMNode::TakeNestedNode() noexcept {
  for (std::unique_ptr<CDOMNode>* cache :
       {&m_parentNode, &m_firstChild, &m_lastChild, &m_previousSibling}) {
    if (*cache) return std::move(*cache);
  }
  return std::move(m_ownerDocument);
}

void CDOMNode::Prepend(std::unique_ptr<CDOMNode> node,
                       std::unique_ptr<CDOMNode>& pending) noexcept {
  CDOMNode* last = node.get();
  while (last->m_nextSibling) last = last->m_nextSibling.get();
  last->m_nextSibling = std::move(pending);
  pending = std::move(node);
}

const BSTR& CDOMNode::get_nodeName() {
  return CachedText(m_nodeName, Unknown(), &IXMLDOMNode::get_nodeName);
}

const BSTR& CDOMNode::get_nodeValue() {
  return CachedText(m_nodeValue, Unknown(), &IXMLDOMNode::get_nodeValue);
}

void CDOMNode::set_nodeValue(const wchar_t* value) {
  const TextVariant text(value);
  Act(Unknown(), &IXMLDOMNode::put_nodeValue, text.value());
}

const DOMNodeType& CDOMNode::get_nodeType() {
  m_nodeType = Value(Unknown(), &IXMLDOMNode::get_nodeType);
  return m_nodeType;
}

CDOMNode& CDOMNode::get_parentNode() {
  return CachedWrapper(m_parentNode, Unknown(), &IXMLDOMNode::get_parentNode);
}

CDOMNodeList& CDOMNode::get_childNodes() {
  return CachedWrapper(m_childNodes, Unknown(), &IXMLDOMNode::get_childNodes);
}

CDOMNode& CDOMNode::get_firstChild() {
  return CachedWrapper(m_firstChild, Unknown(), &IXMLDOMNode::get_firstChild);
}

CDOMNode& CDOMNode::get_lastChild() {
  return CachedWrapper(m_lastChild, Unknown(), &IXMLDOMNode::get_lastChild);
}

CDOMNode& CDOMNode::get_previousSibling() {
  return CachedWrapper(m_previousSibling, Unknown(), &IXMLDOMNode::get_previousSibling);
}

CDOMNode& CDOMNode::get_nextSibling() {
  return CachedWrapper(m_nextSibling, Unknown(), &IXMLDOMNode::get_nextSibling);
}

CDOMNamedNodeMap& CDOMNode::get_attributes() {
  return CachedWrapper(m_attributes, Unknown(), &IXMLDOMNode::get_attributes);
}

CDOMDocument& CDOMNode::get_ownerDocument() {
  return CachedWrapper(m_ownerDocument, Unknown(), &IXMLDOMNode::get_ownerDocument);
}

CDOMNode* CDOMNode::insertBefore(const CDOMNode& newChild, const CDOMNode& refChild) {
  // Only an empty reference means "at the end"; one that is not a node would reach MSXML as
  // null and append too.
  if (refChild.IsValid() && !static_cast<IXMLDOMNode*>(refChild)) return nullptr;
  return NewWrapper<CDOMNode>(Unknown(), &IXMLDOMNode::insertBefore, newChild,
                              NodeArgument(refChild));
}

CDOMNode* CDOMNode::replaceChild(const CDOMNode& newChild, const CDOMNode& oldChild) {
  return NewWrapper<CDOMNode>(Unknown(), &IXMLDOMNode::replaceChild, newChild, oldChild);
}

CDOMNode* CDOMNode::removeChild(const CDOMNode& child) {
  return NewWrapper<CDOMNode>(Unknown(), &IXMLDOMNode::removeChild, child);
}

CDOMNode* CDOMNode::appendChild(const CDOMNode& newChild) {
  return NewWrapper<CDOMNode>(Unknown(), &IXMLDOMNode::appendChild, newChild);
}

bool CDOMNode::hasChildNodes() { return Flag(Unknown(), &IXMLDOMNode::hasChildNodes); }

CDOMNode* CDOMNode::cloneNode(bool deep) {
  return NewWrapper<CDOMNode>(Unknown(), &IXMLDOMNode::cloneNode, ToVariantBool(deep));
}

CDOMNodeList* CDOMNode::selectNodes(const wchar_t* query) {
  return NewWrapper<CDOMNodeList>(Unknown(), &IXMLDOMNode::selectNodes, query);
}

CDOMNode* CDOMNode::selectSingleNode(const wchar_t* query) {
  return NewWrapper<CDOMNode>(Unknown(), &IXMLDOMNode::selectSingleNode, query);
}

CDOMNode::operator IXMLDOMNode*() const noexcept { return Borrow<IXMLDOMNode>(Unknown()); }
