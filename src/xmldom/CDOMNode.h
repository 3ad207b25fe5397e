// Wrapper of an MSXML node (IXMLDOMNode): the operations every node kind shares.
//
// Results: operations returning a pointer hand over a new wrapper the caller deletes (null when
// MSXML gives nothing); operations returning a reference hand out a wrapper or text cached in
// this object, valid until the same operation runs again or this object is destroyed.
// An empty wrapper, or one whose object is not a node, gives those empty results and never
// fails otherwise; only running out of memory throws (std::bad_alloc).
#pragma once

#include <windows.h>

#include <msxml2.h>

#include <memory>

#include "CDOMBase.h"
#include "OwnedBstr.h"
#include "RLUServiceMgrApi.h"

class CDOMDocument;
class CDOMNamedNodeMap;
class CDOMNodeList;

class RLUSERVICEMGR_API CDOMNode : public CDOMBase {
 public:
  CDOMNode() noexcept;
  // Copies share the node and start with empty caches.
  CDOMNode(const CDOMNode& other) noexcept;
  CDOMNode& operator=(const CDOMNode& other) noexcept;
  ~CDOMNode() override;

  virtual const BSTR& get_nodeName();
  // Only text values are kept; any other value gives null.
  virtual const BSTR& get_nodeValue();
  virtual void set_nodeValue(const wchar_t* value);
  virtual const DOMNodeType& get_nodeType();
  virtual CDOMNode& get_parentNode();
  virtual CDOMNodeList& get_childNodes();
  virtual CDOMNode& get_firstChild();
  virtual CDOMNode& get_lastChild();
  virtual CDOMNode& get_previousSibling();
  virtual CDOMNode& get_nextSibling();
  virtual CDOMNamedNodeMap& get_attributes();
  virtual CDOMDocument& get_ownerDocument();
  // An empty `refChild` appends at the end; one that is not a node inserts nothing.
  virtual CDOMNode* insertBefore(const CDOMNode& newChild, const CDOMNode& refChild);
  virtual CDOMNode* replaceChild(const CDOMNode& newChild, const CDOMNode& oldChild);
  virtual CDOMNode* removeChild(const CDOMNode& child);
  virtual CDOMNode* appendChild(const CDOMNode& newChild);
  virtual bool hasChildNodes();
  virtual CDOMNode* cloneNode(bool deep);
  // XPath 1.0 queries.
  virtual CDOMNodeList* selectNodes(const wchar_t* query);
  virtual CDOMNode* selectSingleNode(const wchar_t* query);

  // The node interface, without a reference for the caller; null when there is none.
  operator IXMLDOMNode*() const noexcept;

 private:
  // For the destructor: one cached node wrapper other than the next sibling, taken out; null
  // when none is left.
  std::unique_ptr<CDOMNode> TakeNestedNode() noexcept;
  // Puts `node` and the chain of next siblings it caches in front of `pending`.
  static void Prepend(std::unique_ptr<CDOMNode> node, std::unique_ptr<CDOMNode>& pending) noexcept;

  rlu::xmldom::OwnedBstr m_nodeName;
  rlu::xmldom::OwnedBstr m_nodeValue;
  DOMNodeType m_nodeType;
  std::unique_ptr<CDOMNode> m_parentNode;
  std::unique_ptr<CDOMNodeList> m_childNodes;
  std::unique_ptr<CDOMNode> m_firstChild;
  std::unique_ptr<CDOMNode> m_lastChild;
  std::unique_ptr<CDOMNode> m_previousSibling;
  std::unique_ptr<CDOMNode> m_nextSibling;
  std::unique_ptr<CDOMNamedNodeMap> m_attributes;
  std::unique_ptr<CDOMDocument> m_ownerDocument;
};
