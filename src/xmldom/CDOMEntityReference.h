// Wrapper of an MSXML entity reference; it is used through the node interface.
#pragma once

#include "CDOMNode.h"
#include "RLUServiceMgrApi.h"

class RLUSERVICEMGR_API CDOMEntityReference : public CDOMNode {
 public:
  CDOMEntityReference() noexcept;
  ~CDOMEntityReference() override;
};
