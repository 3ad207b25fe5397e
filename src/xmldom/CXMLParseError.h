// Wrapper of MSXML's parse error (IXMLDOMParseError): why the last load of a document failed.
#pragma once

#include <windows.h>

#include <msxml2.h>

#include "CDOMBase.h"
#include "OwnedBstr.h"
#include "RLUServiceMgrApi.h"

class RLUSERVICEMGR_API CXMLParseError : public CDOMBase {
 public:
  CXMLParseError() noexcept;
  CXMLParseError(const CXMLParseError& other) noexcept;
  CXMLParseError& operator=(const CXMLParseError& other) noexcept;
  ~CXMLParseError() override;

  // 0 when the last load worked.
  virtual long get_errorCode();
  virtual const BSTR& get_url();
  virtual const BSTR& get_reason();
  virtual const BSTR& get_srcText();
  virtual long get_line();
  virtual long get_linePos();
  virtual long get_filePos();

 private:
  rlu::xmldom::OwnedBstr m_url;
  rlu::xmldom::OwnedBstr m_reason;
  rlu::xmldom::OwnedBstr m_srcText;
};
