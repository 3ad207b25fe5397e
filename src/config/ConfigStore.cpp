/*
 * Makes a node, opens it on its key and gives it to the caller only if the open succeeded. Both
 * functions end in Hand, which reports the result and destroys a node whose open failed.
 */
#include "config/ConfigStore.h"

#include <new>

namespace rlu {
namespace {

template <typename Node>
std::unique_ptr<Node> Hand(std::unique_ptr<Node> node, NodeStatus result, NodeStatus* status) {
  if (status) *status = result;
  if (result != NodeOk) node.reset();
  return node;
}

}  // namespace

std::unique_ptr<CRLAppParameterNode> OpenRootNode(RootKind rootKind, AccessMode accessMode,
                                                  NodeStatus* status) noexcept {
  std::unique_ptr<CRLAppParameterNode> node(new (std::nothrow) CRLAppParameterNode(accessMode));
  if (!node) return Hand(std::move(node), NodeOutOfMemory, status);
  // A statement of its own: as an argument of Hand, the call could run after the node had been
  // moved from.
  const NodeStatus result = node->OpenRoot(rootKind, accessMode);
  return Hand(std::move(node), result, status);
}

std::unique_ptr<CRLFlavorNode> OpenFlavorNode(RootKind rootKind, std::uint32_t version,
                                              const char* flavor, AccessMode accessMode,
                                              NodeStatus* status) noexcept {
  std::unique_ptr<CRLFlavorNode> node(new (std::nothrow) CRLFlavorNode(accessMode));
  if (!node) return Hand(std::move(node), NodeOutOfMemory, status);
  const NodeStatus result = node->OpenFlavor(rootKind, version, flavor);
  return Hand(std::move(node), result, status);
}

}  // namespace rlu
