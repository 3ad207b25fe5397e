// A node of the product's configuration store: one open key of a tree under Software\Brenik.
// Nodes are made by OpenRootNode / OpenFlavorNode, owned by the caller and destroyed through
// this interface.
#pragma once

#include "config/NodeStatus.h"

namespace rlu {

class IRLDataNode {
 public:
  virtual ~IRLDataNode() = default;

  // Reads the string value `valueName` (null or empty: the key's default value). On success
  // `*text` points at the value, owned by the node and valid until its next read; on failure it
  // is null.
  virtual NodeStatus GetString(const char* valueName, const char** text) = 0;

 protected:
  IRLDataNode() = default;
  IRLDataNode(const IRLDataNode&) = delete;
  IRLDataNode& operator=(const IRLDataNode&) = delete;
};

}  // namespace rlu
