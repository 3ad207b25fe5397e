// Wrapper of an MSXML node list (IXMLDOMNodeList). MSXML keeps it live: it follows changes of
// the document it came from.
#pragma once

#include <windows.h>

#include <msxml2.h>

#include "CDOMBase.h"
#include "RLUServiceMgrApi.h"

class CDOMNode;

class RLUSERVICEMGR_API CDOMNodeList : public CDOMBase {
 public:
  CDOMNodeList() noexcept;
  ~CDOMNodeList() override;

  virtual unsigned long get_length();
  // A new wrapper the caller deletes; null when `index` is outside the list.
  virtual CDOMNode* item(long index);
};
