/*
 * Checks what a node's GetString answers for different registry value types, sizes and endings,
 * and when there is no usable key. The fixture creates a scratch flavor key before each test; a
 * test fills it with values, opens a node on the same path and compares text and status. Text must
 * come back whole or, on failure, as a null pointer.
 */
#include <gtest/gtest.h>

#include <string>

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

class GetStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = std::make_unique<ScratchKey>(HKEY_LOCAL_MACHINE, ProductKeyPath(26, flavor_));
  }
  std::unique_ptr<CRLFlavorNode> Open() {
    return OpenFlavorNode(RootProduct, 26, flavor_.c_str(), AccessRead, nullptr);
  }

  const std::string flavor_ = UniqueFlavor();
  std::unique_ptr<ScratchKey> key_;
};

TEST_F(GetStringTest, GivesOnlyWholeStrings) {
  // 1023 characters and a closing null make exactly 1024 bytes; the other two lengths lie beyond
  // that, one of them stored without its null.
  const std::string big(3000, 'b');
  const std::string firstReadSize(1023, 'c');
  const std::string unterminatedBig(1500, 'u');
  key_->SetString("Plain", "C:\\Data");
  key_->SetString("Empty", "");
  key_->SetString("Big", big);
  key_->SetString("FirstReadSize", firstReadSize);
  // The size given leaves out the closing null; GetString must still answer a proper "abc".
  key_->SetRaw("Unterminated", REG_SZ, "abc", 3);
  key_->SetRaw("UnterminatedBig", REG_SZ, unterminatedBig.data(),
               static_cast<DWORD>(unterminatedBig.size()));
  key_->SetString(nullptr, "default text");
  key_->SetString("Expand", "%TEMP%\\x", REG_EXPAND_SZ);
  key_->SetDword("Dword", 7);
  // These 4 bytes are a well-formed string with its null, so the type alone must be the reason to
  // refuse them.
  key_->SetRaw("Binary", REG_BINARY, "C:\\", 4);
  key_->SetRaw("Multi", REG_MULTI_SZ, "a\0b\0", 5);

  struct Case {
    const char* name;
    NodeStatus expected;
    std::string text;
  } cases[] = {
      {"Plain", NodeOk, "C:\\Data"},
      {"Empty", NodeOk, ""},
      {"Big", NodeOk, big},
      {"FirstReadSize", NodeOk, firstReadSize},
      {"Unterminated", NodeOk, "abc"},
      {"UnterminatedBig", NodeOk, unterminatedBig},
      {nullptr, NodeOk, "default text"},
      {"", NodeOk, "default text"},
      {"Expand", NodeNotString, ""},
      {"Dword", NodeNotString, ""},
      {"Binary", NodeNotString, ""},
      {"Multi", NodeNotString, ""},
      {"Missing", NodeValueMissing, ""},
  };
  auto node = Open();
  ASSERT_NE(node, nullptr);
  for (const Case& c : cases) {
    const char* what = c.name ? c.name : "(null name)";
    // Set beforehand so that a failing call has to clear the pointer; a caller then cannot go on
    // with old text.
    const char* text = "stale";
    EXPECT_EQ(node->GetString(c.name, &text), c.expected) << what;
    EXPECT_EQ(node->Status(), c.expected) << what;
    if (c.expected == NodeOk) {
      ASSERT_NE(text, nullptr) << what;
      EXPECT_EQ(std::string(text), c.text) << what;
    } else {
      EXPECT_EQ(text, nullptr) << what;
    }
  }
}

TEST_F(GetStringTest, NeedsAnOpenKey) {
  CRLAppParameterNode detached(AccessRead);
  const char* text = "stale";
  EXPECT_EQ(detached.GetString("Path", &text), NodeNoKey);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(detached.RootKind(), RootNone);
  EXPECT_STREQ(detached.Path(), "");

  key_->SetString("Path", "C:\\App\\prog.exe");
  auto node = Open();
  ASSERT_NE(node, nullptr);
  // The node still has its handle, but the key behind it is gone. That must answer NodeNoKey, as
  // for a node never opened, and not NodeValueMissing.
  key_->Remove();
  text = "stale";
  EXPECT_EQ(node->GetString("Path", &text), NodeNoKey);
  EXPECT_EQ(text, nullptr);
}

}  // namespace
}  // namespace rlu
