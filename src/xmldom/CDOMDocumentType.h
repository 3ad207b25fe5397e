// Wrapper of an MSXML document type node (IXMLDOMDocumentType).
#pragma once

#include <windows.h>

#include <msxml2.h>

#include <memory>

#include "CDOMNode.h"
#include "OwnedBstr.h"
#include "RLUServiceMgrApi.h"

// A declaration is enough for the references and unique_ptr members below, as long as the
// destructor stays out of line.
class CDOMNamedNodeMap;

class RLUSERVICEMGR_API CDOMDocumentType : public CDOMNode {
 public:
  CDOMDocumentType() noexcept;
  CDOMDocumentType(const CDOMDocumentType& other) noexcept;
  CDOMDocumentType& operator=(const CDOMDocumentType& other) noexcept;
  ~CDOMDocumentType() override;

  virtual const BSTR& get_name();
  // The map remains owned by this wrapper; the reference ends with its destruction or with an
  // assignment to it.
  virtual CDOMNamedNodeMap& get_entities();
  virtual CDOMNamedNodeMap& get_notations();

 private:
  rlu::xmldom::OwnedBstr m_name;
  std::unique_ptr<CDOMNamedNodeMap> m_entities;
  std::unique_ptr<CDOMNamedNodeMap> m_notations;
};
