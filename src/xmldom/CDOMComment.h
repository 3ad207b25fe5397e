// Wrapper of an MSXML comment; it is used through the character data interface.
#pragma once

#include "CDOMCharacterData.h"
#include "RLUServiceMgrApi.h"

class RLUSERVICEMGR_API CDOMComment : public CDOMCharacterData {
 public:
  CDOMComment() noexcept;
  ~CDOMComment() override;
};
