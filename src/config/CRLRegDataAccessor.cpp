/*
 * Picks the hive by root kind alone; only the null result tells of a kind without one, and
 * OpenScratchPath turns it into NodeNoTopKey.
 */
#include "config/CRLRegDataAccessor.h"

namespace rlu {

HKEY CRLRegDataAccessor::GetRootKey(RootKind rootKind, AccessMode /*accessMode*/,
                                    NodeStatus* status) const noexcept {
  if (status) *status = NodeOk;
  switch (rootKind) {
    case RootProduct:
    case RootRegistration:
    case RootCommon:
      return HKEY_LOCAL_MACHINE;
    case RootUserProduct:
    case RootUserCommon:
      return HKEY_CURRENT_USER;
    default:
      return nullptr;
  }
}

}  // namespace rlu
