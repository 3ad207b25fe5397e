// Wrapper of an MSXML CDATA section; it is used through the text interface.
#pragma once

#include "CDOMText.h"
#include "RLUServiceMgrApi.h"

class RLUSERVICEMGR_API CDOMCDATASection : public CDOMText {
 public:
  CDOMCDATASection() noexcept;
  ~CDOMCDATASection() override;
};
