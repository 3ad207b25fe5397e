// Wrapper of an MSXML text node (IXMLDOMText).
#pragma once

#include "CDOMCharacterData.h"
#include "RLUServiceMgrApi.h"

class RLUSERVICEMGR_API CDOMText : public CDOMCharacterData {
 public:
  CDOMText() noexcept;
  ~CDOMText() override;

  // Splits this node at `offset`; answers the new node holding the text after it.
  virtual CDOMText* splitText(long offset);
};
