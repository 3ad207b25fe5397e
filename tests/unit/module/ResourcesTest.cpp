/*
 * Checks the strings, version block, manifest, type library and registry scripts built into the
 * DLL. The fixture takes the path from LoadedModule and maps the DLL a second time as a data file;
 * resource lookups use that second handle, while versionText() reads the version block from disk
 * by path.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "LoadedModule.h"

namespace rlu {
namespace {

// The DLL loaded as data, to read its resources as Explorer and installers do.
class ResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    module_.reset(::LoadLibraryExA(dll_.path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(module_);
  }

  std::string versionText(const char* name) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(dll_.path().c_str(), &ignored);
    std::vector<char> data(size);
    if (!size || !::GetFileVersionInfoA(dll_.path().c_str(), 0, size, data.data())) return "<none>";
    char* value = nullptr;
    UINT length = 0;
    const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!::VerQueryValueA(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) {
      return "<missing>";
    }
    return value;
  }

  test::LoadedModule dll_;
  UniqueModule module_;
};

TEST_F(ResourcesTest, StringTable) {
  const struct {
    UINT id;
    const char* text;
  } strings[] = {{100, "ServiceMgr"},
                 {101, "ServiceManager Class"},
                 {103, "Services Class"},
                 {105, "Service Class"}};
  for (const auto& s : strings) {
    char buffer[64] = {};
    EXPECT_GT(::LoadStringA(module_.get(), s.id, buffer, sizeof(buffer)), 0) << s.id;
    EXPECT_STREQ(buffer, s.text) << s.id;
  }
}

TEST_F(ResourcesTest, VersionManifestAndEmbeddedResources) {
  EXPECT_EQ(versionText("FileDescription"), "RLUServiceMgr Module");
  EXPECT_EQ(versionText("InternalName"), "RLUServiceMgr");
  EXPECT_EQ(versionText("OriginalFilename"), "RLUServiceMgr.dll");

  // Type 24 is RT_MANIFEST, and id 2 is the one Windows uses for a DLL's manifest.
  HRSRC manifest = ::FindResourceA(module_.get(), MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(24));
  ASSERT_NE(manifest, nullptr);
  // Resource bytes carry no closing NUL, so the length has to come from SizeofResource.
  const std::string text(
      static_cast<const char*>(::LockResource(::LoadResource(module_.get(), manifest))),
      ::SizeofResource(module_.get(), manifest));
  EXPECT_NE(text.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(text.find("uiAccess=\"false\""), std::string::npos);

  EXPECT_NE(::FindResourceA(module_.get(), MAKEINTRESOURCEA(1), "TYPELIB"), nullptr);
  for (int script : {102, 104, 106}) {
    EXPECT_NE(::FindResourceA(module_.get(), MAKEINTRESOURCEA(script), "REGISTRY"), nullptr)
        << script;
  }
}

}  // namespace
}  // namespace rlu
