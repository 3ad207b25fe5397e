// A configuration node over the flavor key of one product version:
// Software\Brenik\<tree>\<version>.0\<flavor>.
#pragma once

#include "config/CRLAppParameterNode.h"

namespace rlu {

class CRLFlavorNode : public CRLAppParameterNode {
 public:
  explicit CRLFlavorNode(rlu::AccessMode accessMode) noexcept;
  ~CRLFlavorNode() override;

  // Attaches the node to the flavor key with the access mode it was made with. On failure the
  // node keeps what it held.
  NodeStatus OpenFlavor(rlu::RootKind rootKind, std::uint32_t version, const char* flavor);
};

}  // namespace rlu
