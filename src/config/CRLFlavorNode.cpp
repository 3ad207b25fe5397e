#include "config/CRLFlavorNode.h"

#include <cstring>
#include <new>

namespace rlu {

CRLFlavorNode::CRLFlavorNode(rlu::AccessMode accessMode) noexcept
    : CRLAppParameterNode(accessMode) {}

CRLFlavorNode::~CRLFlavorNode() = default;

NodeStatus CRLFlavorNode::OpenFlavor(rlu::RootKind rootKind, std::uint32_t version,
                                     const char* flavor) {
  if (BuildFlavorPath(rootKind, version, flavor) != NodeOk) return status_;
  // The copy is made before the key is opened, so that running out of memory cannot leave an
  // open key without its flavor.
  const std::size_t size = std::strlen(flavor) + 1;
  std::unique_ptr<char[]> copy(new (std::nothrow) char[size]);
  if (!copy) return SetStatus(NodeOutOfMemory);
  std::memcpy(copy.get(), flavor, size);

  if (OpenScratchPath(rootKind, accessMode_) != NodeOk) return status_;
  rootKind_ = rootKind;
  version_ = version;
  flavor_ = std::move(copy);
  return status_;
}

}  // namespace rlu
