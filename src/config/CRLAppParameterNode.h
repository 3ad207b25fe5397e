// A configuration node over one registry key: the top key of a common tree, and the base of the
// flavor node. It owns its key handle, its flavor text and its scratch text.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "com/Handles.h"
#include "config/AccessMode.h"
#include "config/IRLDataNode.h"
#include "config/RootKind.h"

namespace rlu {

class CRLAppParameterNode : public IRLDataNode {
 public:
  // Longest key path a node opens, and the size of the field that keeps it.
  static constexpr std::size_t kMaxPathLength = 254;
  static constexpr std::size_t kPathFieldSize = 263;

  // A detached node: no key, empty path, RootNone, version 0.
  explicit CRLAppParameterNode(rlu::AccessMode accessMode) noexcept;
  ~CRLAppParameterNode() override;

  NodeStatus GetString(const char* valueName, const char** text) override;
  // Attaches the node to the top key of `rootKind`. On failure the node keeps the key it held.
  virtual NodeStatus OpenRoot(rlu::RootKind rootKind, rlu::AccessMode accessMode);

  // Qualified: inside the class the accessors' names hide the types' names.
  rlu::RootKind RootKind() const noexcept { return rootKind_; }
  std::uint32_t Version() const noexcept { return version_; }
  // Null unless this is an open flavor node.
  const char* Flavor() const noexcept { return flavor_.get(); }
  rlu::AccessMode AccessMode() const noexcept { return accessMode_; }
  // Path of the open key relative to its hive; empty while detached.
  const char* Path() const noexcept { return path_; }
  NodeStatus Status() const noexcept { return status_; }
  bool IsOpen() const noexcept { return key_.valid(); }

 protected:
  // Key paths are built in the scratch text, replacing what it held.
  NodeStatus BuildTopPath(rlu::RootKind rootKind) noexcept;
  NodeStatus BuildVersionPath(rlu::RootKind rootKind, std::uint32_t version) noexcept;
  NodeStatus BuildFlavorPath(rlu::RootKind rootKind, std::uint32_t version,
                             const char* flavor) noexcept;
  // Opens the path held in the scratch text; on success the node holds that key and path.
  NodeStatus OpenScratchPath(rlu::RootKind rootKind, rlu::AccessMode accessMode) noexcept;

  // Replaces the scratch text by `size` fresh bytes; false when they cannot be had.
  bool ResetScratch(std::size_t size) noexcept;

  NodeStatus SetStatus(NodeStatus status) noexcept { return status_ = status; }

  UniqueRegKey key_;
  char path_[kPathFieldSize] = {};
  rlu::RootKind rootKind_ = RootNone;
  std::uint32_t version_ = 0;
  std::unique_ptr<char[]> flavor_;
  NodeStatus status_ = NodeOk;
  std::unique_ptr<char[]> scratch_;
  std::size_t scratchSize_ = 0;
  rlu::AccessMode accessMode_;
};

}  // namespace rlu
