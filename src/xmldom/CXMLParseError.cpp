/*
 * Reads the details of a parse error from MSXML on every call: numbers are returned directly,
 * texts through slots owned here. An empty wrapper gives 0 and null texts, so error code 0 alone
 * does not prove that a load took place.
 */
#include "xmldom/CXMLParseError.h"

#include "xmldom/DomCall.h"

using namespace rlu::xmldom;

CXMLParseError::CXMLParseError() noexcept = default;

CXMLParseError::CXMLParseError(const CXMLParseError& other) noexcept : CDOMBase(other) {}

CXMLParseError& CXMLParseError::operator=(const CXMLParseError& other) noexcept {
  // Without this check, self-assignment would free texts that callers may still hold by reference.
  if (this == &other) return *this;
  CDOMBase::operator=(other);
  m_url.reset();
  m_reason.reset();
  m_srcText.reset();
  return *this;
}

CXMLParseError::~CXMLParseError() = default;

long CXMLParseError::get_errorCode() { return Value(Unknown(), &IXMLDOMParseError::get_errorCode); }

const BSTR& CXMLParseError::get_url() {
  // The slot is replaced even when the call fails, so null takes the place of an older text.
  return CachedText(m_url, Unknown(), &IXMLDOMParseError::get_url);
}

const BSTR& CXMLParseError::get_reason() {
  return CachedText(m_reason, Unknown(), &IXMLDOMParseError::get_reason);
}

const BSTR& CXMLParseError::get_srcText() {
  return CachedText(m_srcText, Unknown(), &IXMLDOMParseError::get_srcText);
}

long CXMLParseError::get_line() { return Value(Unknown(), &IXMLDOMParseError::get_line); }

long CXMLParseError::get_linePos() { return Value(Unknown(), &IXMLDOMParseError::get_linepos); }

long CXMLParseError::get_filePos() { return Value(Unknown(), &IXMLDOMParseError::get_filepos); }
