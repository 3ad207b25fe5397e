// Shared by the DOM wrapper tests: a COM apartment for the test's lifetime, an initialised
// document, and helpers to read BSTRs.
#pragma once

#include <gtest/gtest.h>
#include <objbase.h>

#include <cwctype>
#include <string>

#include "com/Bstr.h"
#include "com/ComApartment.h"
#include "xmldom/DOMWrappers.h"

namespace rlu::test {

class XmlDomTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(apartment_.result()));
    ASSERT_TRUE(doc_.init());
  }
  void Load(const wchar_t* text) { ASSERT_TRUE(doc_.putXML(text)) << "could not parse the sample"; }

  ComApartment apartment_;
  CXMLDOMDocument doc_;
};

// A cached or borrowed text as a string; "<null>" for a null BSTR.
inline std::wstring Text(BSTR text) {
  return text ? std::wstring(text, ::SysStringLen(text)) : std::wstring(L"<null>");
}

// A caller-owned text, freed here.
inline std::wstring Take(BSTR text) { return Text(Bstr::Attach(text).get()); }

// The serialised form without the layout MSXML adds between tags, so engines that indent and
// engines that do not compare alike.
inline std::wstring Compact(const std::wstring& xml) {
  std::wstring result;
  for (size_t i = 0; i < xml.size();) {
    if (!iswspace(xml[i])) {
      result += xml[i++];
      continue;
    }
    size_t end = i;
    while (end < xml.size() && iswspace(xml[end])) ++end;
    const bool betweenTags =
        (result.empty() || result.back() == L'>') && (end == xml.size() || xml[end] == L'<');
    if (!betweenTags) result.append(xml, i, end - i);
    i = end;
  }
  return result;
}

}  // namespace rlu::test
