// Wrapper of MSXML character data (IXMLDOMCharacterData): the text of text, CDATA and comment
// nodes.
#pragma once

#include <windows.h>

#include <msxml2.h>

#include "CDOMNode.h"
#include "OwnedBstr.h"
#include "RLUServiceMgrApi.h"

class RLUSERVICEMGR_API CDOMCharacterData : public CDOMNode {
 public:
  CDOMCharacterData() noexcept;
  CDOMCharacterData(const CDOMCharacterData& other) noexcept;
  CDOMCharacterData& operator=(const CDOMCharacterData& other) noexcept;
  ~CDOMCharacterData() override;

  virtual const BSTR& get_data();
  // The new text also replaces the cached data once MSXML has taken it.
  virtual void set_data(const wchar_t* data);
  virtual unsigned long get_length();
  // A new cell the caller deletes, holding a text the caller frees with SysFreeString (null
  // when MSXML gives none).
  virtual BSTR* substringData(long offset, long count);
  virtual void appendData(const wchar_t* data);
  virtual void insertData(long offset, const wchar_t* data);
  virtual void deleteData(long offset, long count);
  virtual void replaceData(long offset, long count, const wchar_t* data);

 private:
  rlu::xmldom::OwnedBstr m_data;
};
