/*
 * Reads and edits a node's text through IXMLDOMCharacterData. Offsets and counts go to MSXML
 * unchecked, and the edit methods return nothing, so a caller gets no result from them.
 */
#include "xmldom/CDOMCharacterData.h"

#include "xmldom/DomCall.h"

using namespace rlu::xmldom;

CDOMCharacterData::CDOMCharacterData() noexcept = default;

CDOMCharacterData::CDOMCharacterData(const CDOMCharacterData& other) noexcept : CDOMNode(other) {}

CDOMCharacterData& CDOMCharacterData::operator=(const CDOMCharacterData& other) noexcept {
  if (this == &other) return *this;
  CDOMNode::operator=(other);
  // The cached text belongs to the node held before the assignment.
  m_data.reset();
  return *this;
}

CDOMCharacterData::~CDOMCharacterData() = default;

const BSTR& CDOMCharacterData::get_data() {
  return CachedText(m_data, Unknown(), &IXMLDOMCharacterData::get_data);
}

void CDOMCharacterData::set_data(const wchar_t* data) {
  rlu::Bstr text(data);
  // The string handed to MSXML becomes the cache without a second copy; on any result but S_OK the
  // cache stays as it was.
  if (Call(Unknown(), &IXMLDOMCharacterData::put_data, text.get()) == S_OK)
    m_data.reset(text.release());
}

unsigned long CDOMCharacterData::get_length() {
  return static_cast<unsigned long>(Value(Unknown(), &IXMLDOMCharacterData::get_length));
}

BSTR* CDOMCharacterData::substringData(long offset, long count) {
  // The unique_ptr frees the cell should fetching the text throw. Offsets count from zero: offset
  // 1 and count 3 of "hello" give "ell".
  auto cell = std::make_unique<BSTR>(nullptr);
  *cell = OwnedText(Unknown(), &IXMLDOMCharacterData::substringData, offset, count);
  return cell.release();
}

void CDOMCharacterData::appendData(const wchar_t* data) {
  Act(Unknown(), &IXMLDOMCharacterData::appendData, data);
}

void CDOMCharacterData::insertData(long offset, const wchar_t* data) {
  Act(Unknown(), &IXMLDOMCharacterData::insertData, offset, data);
}

void CDOMCharacterData::deleteData(long offset, long count) {
  Act(Unknown(), &IXMLDOMCharacterData::deleteData, offset, count);
}

void CDOMCharacterData::replaceData(long offset, long count, const wchar_t* data) {
  Act(Unknown(), &IXMLDOMCharacterData::replaceData, offset, count, data);
}
