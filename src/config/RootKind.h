// Root kinds: which hive and which top key under Software\Brenik a configuration node belongs to.
// A scoped enum, so a root kind cannot be given where an access mode or a version is meant; the
// kinds keep their own names in namespace rlu. Any other value has no top key: a caller that
// means one says so with a cast.
#pragma once

#include <cstdint>

namespace rlu {

enum class RootKind : std::uint32_t {
  // Version keys below it, in HKEY_LOCAL_MACHINE ("\Ravenledge").
  RootProduct = 0,
  // Version keys below it, in HKEY_LOCAL_MACHINE ("\RavenledgeRegistration").
  RootRegistration = 1,
  // Values directly in the top key, in HKEY_LOCAL_MACHINE ("\RavenledgeCommon").
  RootCommon = 2,
  // Version keys below it, in HKEY_CURRENT_USER ("\Ravenledge").
  RootUserProduct = 3,
  // Values directly in the top key, in HKEY_CURRENT_USER ("\RavenledgeCommon").
  RootUserCommon = 4,
  // A detached node; like every other unlisted value it has no top key.
  RootNone = 9,
};
using enum RootKind;

}  // namespace rlu
