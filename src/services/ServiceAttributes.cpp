/*
 * Compares attribute texts and fetches attributes and elements from the DOM, handing results back
 * in owning types.
 */
#include "services/ServiceAttributes.h"

#include "xmldom/CDOMNode.h"

namespace rlu::service {

bool EqualsIgnoringCase(std::wstring_view text, std::wstring_view other) noexcept {
  // An empty view may carry a null pointer, which CompareStringOrdinal rejects; without the
  // substitute, two empty texts would compare as different.
  return ::CompareStringOrdinal(text.data() ? text.data() : L"", static_cast<int>(text.size()),
                                other.data() ? other.data() : L"", static_cast<int>(other.size()),
                                TRUE) == CSTR_EQUAL;
}

bool IsTrueText(BSTR text) noexcept { return text && EqualsIgnoringCase(View(text), kTrue); }

Bstr Attribute(CDOMElement& element, const wchar_t* name) {
  return Bstr::Attach(element.getAttribute(name));
}

std::unique_ptr<CDOMElement> ElementAt(CDOMNodeList& list, long index) {
  const std::unique_ptr<CDOMNode> node(list.item(index));
  // A missing node and an invalid wrapper both count as no element.
  if (!node || !node->IsValid()) return nullptr;
  auto element = std::make_unique<CDOMElement>();
  element->Attach(static_cast<const CDOMBase&>(*node));
  return element;
}

}  // namespace rlu::service
