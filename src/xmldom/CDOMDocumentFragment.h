// Wrapper of an MSXML document fragment; it is used through the node interface.
#pragma once

#include "CDOMNode.h"
#include "RLUServiceMgrApi.h"

class RLUSERVICEMGR_API CDOMDocumentFragment : public CDOMNode {
 public:
  CDOMDocumentFragment() noexcept;
  ~CDOMDocumentFragment() override;
};
