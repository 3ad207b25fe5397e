// A DOM document that makes, loads and serialises itself: an MSXML 6 document (DOMDocument60)
// created in process by init().
//
// Every document is set to MSXML 6's safe defaults, whatever the installed MSXML's own are: DTDs
// are prohibited, external entities and schemas never resolved, no validation, no document()
// or script in XSLT; so loading a file reads that file and nothing else, and never goes to the
// network. A text that comes with a document type declaration is refused by load() and
// putXML() even where an MSXML accepts the setting and ignores it. Loading is synchronous: load()
// and putXML() return with the document complete (or with the parse error telling why not).
#pragma once

#include <windows.h>

#include <msxml2.h>

#include <memory>

#include "CDOMDocument.h"
#include "RLUServiceMgrApi.h"

class CXMLParseError;

class RLUSERVICEMGR_API CXMLDOMDocument : public CDOMDocument {
 public:
  CXMLDOMDocument() noexcept;
  CXMLDOMDocument(const CXMLDOMDocument& other) noexcept;
  CXMLDOMDocument& operator=(const CXMLDOMDocument& other) noexcept;
  ~CXMLDOMDocument() override;

  // Why the last load or putXML failed (error code 0 after a success).
  virtual CXMLParseError& get_parseError();
  // Creates a new, empty document in place of the one held; true when MSXML made one.
  virtual bool init();
  // The whole document as text, for the caller to free with SysFreeString.
  virtual BSTR getXML();
  // Parses `text` into the document; true when it was well-formed.
  virtual bool putXML(const wchar_t* text);
  // Parses the file at `path`; true when it was read and well-formed.
  virtual bool load(const wchar_t* path);

 private:
  // The answer of load() or putXML(): false for a failed parse or a document type declaration.
  bool Parsed(HRESULT result, VARIANT_BOOL loaded);

  std::unique_ptr<CXMLParseError> m_parseError;
};
