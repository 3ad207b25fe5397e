// Wrapper of an MSXML DOM implementation (IXMLDOMImplementation).
#pragma once

#include <windows.h>

#include <msxml2.h>

#include "CDOMBase.h"
#include "RLUServiceMgrApi.h"

class RLUSERVICEMGR_API CDOMImplementation : public CDOMBase {
 public:
  CDOMImplementation() noexcept;
  ~CDOMImplementation() override;

  bool hasFeature(const wchar_t* feature, const wchar_t* version);
};
