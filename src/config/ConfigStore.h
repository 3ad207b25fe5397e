// The store functions of the configuration store: each makes a node attached to one key. The
// caller owns the node; a failed open leaves none behind.
#pragma once

#include <cstdint>
#include <memory>

#include "config/CRLAppParameterNode.h"
#include "config/CRLFlavorNode.h"

namespace rlu {

// A node on the top key of `rootKind` (RootCommon, RootUserCommon, ...), or null. `status`, when
// given, receives NodeOk or the reason of the failure.
std::unique_ptr<CRLAppParameterNode> OpenRootNode(RootKind rootKind, AccessMode accessMode,
                                                  NodeStatus* status) noexcept;

// A node on Software\Brenik\<tree of rootKind>\<version>.0\<flavor>, or null.
std::unique_ptr<CRLFlavorNode> OpenFlavorNode(RootKind rootKind, std::uint32_t version,
                                              const char* flavor, AccessMode accessMode,
                                              NodeStatus* status) noexcept;

}  // namespace rlu
