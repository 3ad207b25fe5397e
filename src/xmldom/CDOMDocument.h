// Wrapper of an MSXML document (IXMLDOMDocument): its root, its type and the factory of new
// nodes. New nodes belong to the document but stay outside its tree until inserted.
#pragma once

#include <windows.h>

#include <msxml2.h>

#include <memory>

#include "CDOMNode.h"
#include "RLUServiceMgrApi.h"

class CDOMAttribute;
class CDOMCDATASection;
class CDOMComment;
class CDOMDocumentFragment;
class CDOMDocumentType;
class CDOMElement;
class CDOMEntityReference;
class CDOMImplementation;
class CDOMNodeList;
class CDOMProcessingInstruction;
class CDOMText;

class RLUSERVICEMGR_API CDOMDocument : public CDOMNode {
 public:
  CDOMDocument() noexcept;
  CDOMDocument(const CDOMDocument& other) noexcept;
  CDOMDocument& operator=(const CDOMDocument& other) noexcept;
  ~CDOMDocument() override;

  virtual CDOMElement& get_documentElement();
  virtual CDOMImplementation& get_implementation();
  virtual CDOMDocumentType& get_doctype();
  virtual CDOMElement* createElement(const wchar_t* tagName);
  virtual CDOMDocumentFragment* createDocumentFragment();
  virtual CDOMText* createTextNode(const wchar_t* data);
  virtual CDOMComment* createComment(const wchar_t* data);
  virtual CDOMCDATASection* createCDATASection(const wchar_t* data);
  virtual CDOMProcessingInstruction* createProcessingInstruction(const wchar_t* target,
                                                                 const wchar_t* data);
  virtual CDOMAttribute* createAttribute(const wchar_t* name);
  virtual CDOMEntityReference* createEntityReference(const wchar_t* name);
  // Every element of that name ("*" for all) at any depth, in document order.
  virtual CDOMNodeList* getElementsByTagName(const wchar_t* tagName);

 private:
  std::unique_ptr<CDOMElement> m_documentElement;
  std::unique_ptr<CDOMImplementation> m_implementation;
  std::unique_ptr<CDOMDocumentType> m_doctype;
};
