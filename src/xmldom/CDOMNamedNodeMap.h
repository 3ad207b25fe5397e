// Wrapper of an MSXML named node map (IXMLDOMNamedNodeMap), such as the attributes of an element.
#pragma once

#include <windows.h>

#include <msxml2.h>

#include "CDOMBase.h"
#include "RLUServiceMgrApi.h"

class CDOMNode;

class RLUSERVICEMGR_API CDOMNamedNodeMap : public CDOMBase {
 public:
  CDOMNamedNodeMap() noexcept;
  ~CDOMNamedNodeMap() override;

  virtual unsigned long get_length();
  virtual CDOMNode* getNamedItem(const wchar_t* name);
  // Answers the node of the same name it replaced, if any.
  virtual CDOMNode* setNamedItem(const CDOMNode& node);
  virtual CDOMNode* removeNamedItem(const wchar_t* name);
  virtual CDOMNode* item(long index);
};
