// Wrapper of an MSXML processing instruction (IXMLDOMProcessingInstruction).
#pragma once

#include <windows.h>

#include <msxml2.h>

#include "CDOMNode.h"
#include "OwnedBstr.h"
#include "RLUServiceMgrApi.h"

// A node wrapper with two more texts, target and data. Their getters return references to slots
// this object owns, so a caller must copy a text that has to outlive the object, an assignment to
// it or the next call of the same getter.
class RLUSERVICEMGR_API CDOMProcessingInstruction : public CDOMNode {
 public:
  CDOMProcessingInstruction() noexcept;
  CDOMProcessingInstruction(const CDOMProcessingInstruction& other) noexcept;
  CDOMProcessingInstruction& operator=(const CDOMProcessingInstruction& other) noexcept;
  ~CDOMProcessingInstruction() override;

  virtual const BSTR& get_target();
  virtual const BSTR& get_data();
  virtual void set_data(const wchar_t* data);

 private:
  rlu::xmldom::OwnedBstr m_target;
  rlu::xmldom::OwnedBstr m_data;
};
