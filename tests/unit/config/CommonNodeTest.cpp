// The common trees are single keys that every test of them shares: this program runs alone
// (resource lock brenik_common) and puts back what it changes.
#include <gtest/gtest.h>

#include "ConfigPrinters.h"
#include "ScratchRegistry.h"
#include "config/AccessMode.h"
#include "config/ConfigStore.h"
#include "config/RootKind.h"

namespace rlu {
namespace {

TEST(CommonNode, ReadsTheValuesOfTheCommonTrees) {
  struct Case {
    RootKind rootKind;
    HKEY hive;
  } cases[] = {{RootCommon, HKEY_LOCAL_MACHINE}, {RootUserCommon, HKEY_CURRENT_USER}};
  for (const Case& c : cases) {
    test::SavedValue value(c.hive, "Software\\Brenik\\RavenledgeCommon", "CommonFilesDataPath");
    value.SetString("C:\\Common Files\\Brenik");
    NodeStatus status = NodeStatusFromError(99);
    auto node = OpenRootNode(c.rootKind, AccessRead, &status);
    ASSERT_NE(node, nullptr) << c.rootKind << " status " << status;
    EXPECT_EQ(status, NodeOk);
    EXPECT_STREQ(node->Path(), "Software\\Brenik\\RavenledgeCommon");
    EXPECT_EQ(node->RootKind(), c.rootKind);
    EXPECT_EQ(node->Version(), 0u);
    EXPECT_EQ(node->Flavor(), nullptr);
    const char* text = nullptr;
    EXPECT_EQ(node->GetString("CommonFilesDataPath", &text), NodeOk);
    EXPECT_STREQ(text, "C:\\Common Files\\Brenik");
  }
}

}  // namespace
}  // namespace rlu
