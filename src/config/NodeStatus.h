// Results of configuration node operations. Positive values other than the ones named here are
// Windows system error codes passed through (2 for a key that does not exist, 5 for no access),
// as `NodeStatusFromError` makes them. A scoped enum, so a status is not taken for a count or a
// Windows result by accident; the statuses keep their own names in namespace rlu.
#pragma once

#include <cstdint>

namespace rlu {

enum class NodeStatus : std::int32_t {
  NodeOk = 0,
  // The named value does not exist (the registry says 2, which would read as a missing key).
  NodeValueMissing = 3,
  // Building a key path failed and no other reason was recorded.
  NodePathFailed = 100,
  NodeNoTopKey = -1,
  // Never opened, or the key was deleted while the node held it.
  NodeNoKey = -2,
  NodeOutOfMemory = -3,
  // Major versions 6 to 40 are the only ones with version keys.
  NodeBadVersion = -4,
  NodeNoFlavor = -5,
  NodeNotString = -6,
  NodePathTooLong = -11,
};
using enum NodeStatus;

// A Windows system error code passed through as the status.
constexpr NodeStatus NodeStatusFromError(long error) noexcept {
  return static_cast<NodeStatus>(error);
}

}  // namespace rlu
