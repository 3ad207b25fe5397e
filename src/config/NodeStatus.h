// Results of configuration node operations. Positive values other than the ones named here are
// Windows system error codes passed through (2 for a key that does not exist, 5 for no access).
#pragma once

#include <cstdint>

namespace rlu {

using NodeStatus = std::int32_t;

constexpr NodeStatus NodeOk = 0;
// The named value does not exist (the registry says 2, which would read as a missing key).
constexpr NodeStatus NodeValueMissing = 3;
// Building a key path failed and no other reason was recorded.
constexpr NodeStatus NodePathFailed = 100;
constexpr NodeStatus NodeNoTopKey = -1;
// Never opened, or the key was deleted while the node held it.
constexpr NodeStatus NodeNoKey = -2;
constexpr NodeStatus NodeOutOfMemory = -3;
// Major versions 6 to 40 are the only ones with version keys.
constexpr NodeStatus NodeBadVersion = -4;
constexpr NodeStatus NodeNoFlavor = -5;
constexpr NodeStatus NodeNotString = -6;
constexpr NodeStatus NodePathTooLong = -11;

}  // namespace rlu
