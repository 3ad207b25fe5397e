/*
 * Forwards the split to MSXML; the caller deletes the returned wrapper, which is null on failure.
 */
#include "xmldom/CDOMText.h"

#include "xmldom/DomCall.h"

using namespace rlu::xmldom;

CDOMText::CDOMText() noexcept = default;

CDOMText::~CDOMText() = default;

CDOMText* CDOMText::splitText(long offset) {
  return NewWrapper<CDOMText>(Unknown(), &IXMLDOMText::splitText, offset);
}
