// Wrapper of an MSXML element (IXMLDOMElement): tag name and attributes.
#pragma once

#include <windows.h>

#include <msxml2.h>

#include "CDOMNode.h"
#include "OwnedBstr.h"
#include "RLUServiceMgrApi.h"

class CDOMAttribute;
class CDOMNodeList;

class RLUSERVICEMGR_API CDOMElement : public CDOMNode {
 public:
  CDOMElement() noexcept;
  CDOMElement(const CDOMElement& other) noexcept;
  CDOMElement& operator=(const CDOMElement& other) noexcept;
  ~CDOMElement() override;

  virtual const BSTR& get_tagName();
  // A text the caller frees with SysFreeString; null when the element has no such attribute.
  virtual BSTR getAttribute(const wchar_t* name);
  virtual void setAttribute(const wchar_t* name, const wchar_t* value);
  virtual void removeAttribute(const wchar_t* name);
  virtual CDOMAttribute* getAttributeNode(const wchar_t* name);
  // Answers the attribute node it replaced, if any.
  virtual CDOMAttribute* setAttributeNode(const CDOMAttribute& attribute);
  virtual CDOMAttribute* removeAttributeNode(const CDOMAttribute& attribute);
  // Every descendant element of that name ("*" for all), in document order.
  virtual CDOMNodeList* getElementsByTagName(const wchar_t* name);
  virtual void normalize();

 private:
  rlu::xmldom::OwnedBstr m_tagName;
};
