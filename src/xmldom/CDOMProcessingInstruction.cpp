/*
 * Adds the target and data texts to the node wrapper. Each getter asks MSXML again and replaces
 * the text in its slot, so a reference from an earlier call then shows the newer text.
 */
#include "xmldom/CDOMProcessingInstruction.h"

#include "xmldom/DomCall.h"

using namespace rlu::xmldom;

CDOMProcessingInstruction::CDOMProcessingInstruction() noexcept = default;

// Only the node is shared; the texts are not copied and are fetched again on demand.
CDOMProcessingInstruction::CDOMProcessingInstruction(
    const CDOMProcessingInstruction& other) noexcept
    : CDOMNode(other) {}

CDOMProcessingInstruction& CDOMProcessingInstruction::operator=(
    const CDOMProcessingInstruction& other) noexcept {
  if (this == &other) return *this;
  // The base takes over the other node and empties its own caches; the two texts below still
  // belong to the old node, so they must go too.
  CDOMNode::operator=(other);
  m_target.reset();
  m_data.reset();
  return *this;
}

CDOMProcessingInstruction::~CDOMProcessingInstruction() = default;

const BSTR& CDOMProcessingInstruction::get_target() {
  return CachedText(m_target, Unknown(), &IXMLDOMProcessingInstruction::get_target);
}

const BSTR& CDOMProcessingInstruction::get_data() {
  return CachedText(m_data, Unknown(), &IXMLDOMProcessingInstruction::get_data);
}

void CDOMProcessingInstruction::set_data(const wchar_t* data) {
  Act(Unknown(), &IXMLDOMProcessingInstruction::put_data, data);
}
