// Root kinds: which hive and which top key under Software\Brenik a configuration node belongs to.
#pragma once

#include <cstdint>

namespace rlu {

// Version keys below it, in HKEY_LOCAL_MACHINE ("\Ravenledge").
constexpr std::uint32_t RootProduct = 0;
// Version keys below it, in HKEY_LOCAL_MACHINE ("\RavenledgeRegistration").
constexpr std::uint32_t RootRegistration = 1;
// Values directly in the top key, in HKEY_LOCAL_MACHINE ("\RavenledgeCommon").
constexpr std::uint32_t RootCommon = 2;
// Version keys below it, in HKEY_CURRENT_USER ("\Ravenledge").
constexpr std::uint32_t RootUserProduct = 3;
// Values directly in the top key, in HKEY_CURRENT_USER ("\RavenledgeCommon").
constexpr std::uint32_t RootUserCommon = 4;
// A detached node; like every other unlisted value it has no top key.
constexpr std::uint32_t RootNone = 9;

}  // namespace rlu
