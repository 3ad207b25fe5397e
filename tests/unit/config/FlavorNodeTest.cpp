/*
 * Opens configuration nodes by root kind, version and flavor, and checks both the node and the
 * status that come back. The tests create scratch keys in the real hives under flavor names made
 * for the run, then open nodes on the same paths and read values through them. They cover the
 * accepted version range, the path length limit, refused root kinds, the 32-bit registry view and
 * what a node keeps after a failed open. Writing below HKEY_LOCAL_MACHINE normally needs an
 * elevated process.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "ConfigPrinters.h"
#include "ScratchRegistry.h"
#include "config/AccessMode.h"
#include "config/ConfigStore.h"
#include "config/RootKind.h"

namespace rlu {
namespace {

using test::ProductKeyPath;
using test::ScratchKey;
using test::UniqueFlavor;

// A root kind and an access mode can neither swap places nor be given as plain numbers.
static_assert(!std::is_invocable_v<decltype(&OpenFlavorNode), AccessMode, std::uint32_t,
                                   const char*, RootKind, NodeStatus*>);
static_assert(
    !std::is_invocable_v<decltype(&OpenRootNode), std::uint32_t, std::uint32_t, NodeStatus*>);
// The right order must compile: without this check the two refusals above would also hold after an
// unrelated change of signature.
static_assert(std::is_invocable_v<decltype(&OpenFlavorNode), RootKind, std::uint32_t, const char*,
                                  AccessMode, NodeStatus*>);

// Versions 6 and 40 are the ends of the accepted range; 5 and 41 are refused in the next test. The
// key name is the number with ".0" after it, so 9 gives "9.0", with no leading zero.
TEST(FlavorNode, OpensTheFlavorKeyOfItsTreeAndVersion) {
  struct Case {
    RootKind rootKind;
    HKEY hive;
    const char* tree;
    std::uint32_t version;
    const char* versionKey;
  } cases[] = {
      {RootProduct, HKEY_LOCAL_MACHINE, "Ravenledge", 9, "9.0"},
      {RootProduct, HKEY_LOCAL_MACHINE, "Ravenledge", 26, "26.0"},
      {RootProduct, HKEY_LOCAL_MACHINE, "Ravenledge", 6, "6.0"},
      {RootProduct, HKEY_LOCAL_MACHINE, "Ravenledge", 40, "40.0"},
      {RootRegistration, HKEY_LOCAL_MACHINE, "RavenledgeRegistration", 10, "10.0"},
      {RootUserProduct, HKEY_CURRENT_USER, "Ravenledge", 26, "26.0"},
  };
  unsigned index = 0;
  for (const Case& c : cases) {
    const std::string flavor = UniqueFlavor(index++);
    ScratchKey key(
        c.hive, std::string("Software\\Brenik\\") + c.tree + "\\" + c.versionKey + "\\" + flavor);
    // The flavor is stored as the value too, so reading it back shows that the node opened this
    // very key and not one left by another case.
    key.SetString("DataPath", flavor);

    // Starts as an error that the open is not expected to give, so a status left unwritten cannot
    // pass for an answer.
    NodeStatus status = NodeStatusFromError(99);
    auto node = OpenFlavorNode(c.rootKind, c.version, flavor.c_str(), AccessRead, &status);
    ASSERT_NE(node, nullptr) << key.path() << " status " << status;
    EXPECT_EQ(status, NodeOk);
    EXPECT_EQ(node->Path(), key.path());
    EXPECT_EQ(node->RootKind(), c.rootKind);
    EXPECT_EQ(node->Version(), c.version);
    EXPECT_STREQ(node->Flavor(), flavor.c_str());
    EXPECT_EQ(node->AccessMode(), AccessRead);
    const char* text = nullptr;
    EXPECT_EQ(node->GetString("DataPath", &text), NodeOk);
    EXPECT_STREQ(text, flavor.c_str());
  }
}

TEST(FlavorNode, RefusesWhatAddressesNoFlavorKey) {
  const std::string flavor = UniqueFlavor();
  // The keys exist, so a refusal cannot be mistaken for a missing key.
  ScratchKey v5(HKEY_LOCAL_MACHINE, ProductKeyPath(5, flavor));
  ScratchKey v41(HKEY_LOCAL_MACHINE, ProductKeyPath(41, flavor));
  // Fills the path up to exactly 254 characters: if the part before the flavor takes 32, the
  // flavor gets 222. One more character makes 255, which must be refused.
  const std::string longest(254 - ProductKeyPath(26, "").size(), 'f');
  const std::string tooLong = longest + "f";
  ScratchKey atLimit(HKEY_LOCAL_MACHINE, ProductKeyPath(26, longest));

  // The plain flavor has keys under versions 5 and 41 but none under 26. The "missing key" case
  // therefore gets the registry's own error, while the bad root kinds, also with version 26, must
  // be refused for the kind and not for the absent key.
  struct Case {
    const char* what;
    RootKind rootKind;
    std::uint32_t version;
    const char* flavor;
    NodeStatus expected;
  } cases[] = {
      {"version 5", RootProduct, 5, flavor.c_str(), NodeBadVersion},
      {"version 41", RootProduct, 41, flavor.c_str(), NodeBadVersion},
      {"version 0", RootProduct, 0, flavor.c_str(), NodeBadVersion},
      {"empty flavor", RootProduct, 26, "", NodeNoFlavor},
      {"no flavor", RootProduct, 26, nullptr, NodeNoFlavor},
      {"root kind 5", static_cast<RootKind>(5), 26, flavor.c_str(), NodeNoTopKey},
      {"detached root kind", RootNone, 26, flavor.c_str(), NodeNoTopKey},
      {"root kind 0xFFFFFFFF", static_cast<RootKind>(0xFFFFFFFFu), 26, flavor.c_str(),
       NodeNoTopKey},
      {"path of 255 characters", RootProduct, 26, tooLong.c_str(), NodePathTooLong},
      {"missing key", RootProduct, 26, flavor.c_str(), NodeStatusFromError(ERROR_FILE_NOT_FOUND)},
      {"path of 254 characters", RootProduct, 26, longest.c_str(), NodeOk},
  };
  for (const Case& c : cases) {
    NodeStatus status = NodeStatusFromError(99);
    auto node = OpenFlavorNode(c.rootKind, c.version, c.flavor, AccessRead, &status);
    EXPECT_EQ(status, c.expected) << c.what;
    EXPECT_EQ(node != nullptr, c.expected == NodeOk) << c.what;
    // Without an out status the answer is the same node or none.
    EXPECT_EQ(OpenFlavorNode(c.rootKind, c.version, c.flavor, AccessRead, nullptr) != nullptr,
              c.expected == NodeOk)
        << c.what;
  }
}

// An open that fails must not close or replace the key already held. One attempt fails in the
// registry and the other on the root kind, since they may give up at different points.
TEST(FlavorNode, AFailedOpenKeepsTheKeyItHeld) {
  const std::string flavor = UniqueFlavor();
  ScratchKey key(HKEY_LOCAL_MACHINE, ProductKeyPath(26, flavor));
  key.SetString("Path", "C:\\App\\prog.exe");
  auto node = OpenFlavorNode(RootProduct, 26, flavor.c_str(), AccessRead, nullptr);
  ASSERT_NE(node, nullptr);

  EXPECT_EQ(node->OpenFlavor(RootProduct, 26, (flavor + "x").c_str()),
            NodeStatusFromError(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(node->OpenRoot(RootNone, AccessRead), NodeNoTopKey);
  // Status follows the latest call, failed opens included, so it can report an error while the
  // node still has a usable key.
  EXPECT_EQ(node->Status(), NodeNoTopKey);

  EXPECT_EQ(node->Path(), key.path());
  EXPECT_STREQ(node->Flavor(), flavor.c_str());
  const char* text = nullptr;
  // Path and flavor could be mere leftovers; a successful read shows that the key itself is still
  // open.
  EXPECT_EQ(node->GetString("Path", &text), NodeOk);
  EXPECT_STREQ(text, "C:\\App\\prog.exe");
}

// 64-bit Windows keeps separate 32-bit and 64-bit views of HKEY_LOCAL_MACHINE\Software. The
// scratch key is made in the 32-bit view, so the same path leads to it or to nothing depending on
// the access mode.
TEST(FlavorNode, ReadsThe32BitViewOnlyWhenAskedTo) {
  const std::string flavor = UniqueFlavor();
  ScratchKey key(HKEY_LOCAL_MACHINE, ProductKeyPath(26, flavor), KEY_WOW64_32KEY);
  key.SetString("DataPath", "D:\\Data32");

  NodeStatus status = NodeStatusFromError(99);
  auto node = OpenFlavorNode(RootProduct, 26, flavor.c_str(), AccessRead32, &status);
  ASSERT_NE(node, nullptr) << status;
  const char* text = nullptr;
  EXPECT_EQ(node->GetString("DataPath", &text), NodeOk);
  EXPECT_STREQ(text, "D:\\Data32");

  // Plain AccessRead must not fall back to the 32-bit view. The status still holds NodeOk from the
  // open above, so the failure has to overwrite it.
  EXPECT_EQ(OpenFlavorNode(RootProduct, 26, flavor.c_str(), AccessRead, &status), nullptr);
  EXPECT_EQ(status, NodeStatusFromError(ERROR_FILE_NOT_FOUND));
}

TEST(RootNode, RefusesRootKindsWithoutATopKey) {
  // RootNone is a named kind, yet it has no key to open, so it is refused just like the numbers 5
  // and 100.
  for (const RootKind rootKind : {static_cast<RootKind>(5), RootNone, static_cast<RootKind>(100)}) {
    NodeStatus status = NodeStatusFromError(99);
    EXPECT_EQ(OpenRootNode(rootKind, AccessRead, &status), nullptr) << rootKind;
    EXPECT_EQ(status, NodeNoTopKey) << rootKind;
    EXPECT_EQ(OpenRootNode(rootKind, AccessRead, nullptr), nullptr) << rootKind;
  }
}

}  // namespace
}  // namespace rlu
