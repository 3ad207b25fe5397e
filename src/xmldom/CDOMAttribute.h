// Wrapper of an MSXML attribute node (IXMLDOMAttribute).
#pragma once

#include <windows.h>

#include <msxml2.h>

#include "CDOMNode.h"
#include "OwnedBstr.h"
#include "RLUServiceMgrApi.h"

class RLUSERVICEMGR_API CDOMAttribute : public CDOMNode {
 public:
  CDOMAttribute() noexcept;
  CDOMAttribute(const CDOMAttribute& other) noexcept;
  CDOMAttribute& operator=(const CDOMAttribute& other) noexcept;
  ~CDOMAttribute() override;

  virtual const BSTR& get_name();
  virtual bool get_specified();
  virtual const BSTR& get_value();
  virtual void set_value(const wchar_t* value);

  // The attribute interface, without a reference for the caller; null when there is none.
  operator IXMLDOMAttribute*() const noexcept;

 private:
  rlu::xmldom::OwnedBstr m_name;
  rlu::xmldom::OwnedBstr m_value;
};
