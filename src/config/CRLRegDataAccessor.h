// Maps a root kind of the configuration store to its registry hive.
#pragma once

#include <windows.h>

#include <cstdint>

#include "config/AccessMode.h"
#include "config/NodeStatus.h"
#include "config/RootKind.h"
#include "config/Singleton.h"

namespace rlu {

class CRLRegDataAccessor : public Singleton<CRLRegDataAccessor> {
 public:
  ~CRLRegDataAccessor() override = default;

  // The hive of `rootKind`, or null for a kind without one. The access mode does not choose the
  // hive; `status` (when given) is always set to NodeOk.
  HKEY GetRootKey(RootKind rootKind, AccessMode accessMode, NodeStatus* status) const noexcept;

 private:
  friend class Singleton<CRLRegDataAccessor>;
  CRLRegDataAccessor() = default;
};

}  // namespace rlu
