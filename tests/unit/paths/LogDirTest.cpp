// "CommonFilesDataPath" lives in one machine-wide key: this program runs alone (resource lock
// brenik_common) and puts the value back as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ScratchRegistry.h"
#include "FakeChannelStore.h"
#include "TempDir.h"
#include "paths/VerFlavorPaths.h"

namespace rlu {
namespace {

// GetFileAttributesA answers a missing path with INVALID_FILE_ATTRIBUTES, which has every bit set,
// the directory bit among them. Without the first comparison a folder that does not exist would
// pass as one.
bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string TempFolder() {
  char temp[MAX_PATH];
  // The returned length leaves out the terminating null, and the path ends in a backslash, so
  // callers append "rlupdate" directly.
  const DWORD length = ::GetTempPathA(MAX_PATH, temp);
  return std::string(temp, length);
}

class LogDirTest : public ::testing::Test {
 protected:
  test::SavedValue common_{HKEY_LOCAL_MACHINE, "Software\\Brenik\\RavenledgeCommon",
                           "CommonFilesDataPath"};
  test::TempDir folder_;
  test::FakeChannelStore store_;
  VerFlavorPaths paths_{store_};
};

TEST_F(LogDirTest, LiesInTheCommonFilesFolderAndMakesItsRluFolder) {
  // folder_.path() ends in a backslash. Both spellings of the value must give the same log folder,
  // with exactly one backslash before "rlupdate".
  const std::string withoutBackslash = folder_.path().substr(0, folder_.path().size() - 1);
  for (const std::string& value : {folder_.path(), withoutBackslash}) {
    common_.SetString(value);
    EXPECT_EQ(std::string(paths_.GetLogDir()), folder_.path() + "rlupdate\\log\\") << value;
    EXPECT_TRUE(IsFolder(folder_.path() + "rlupdate")) << value;
    // GetLogDir makes "rlupdate" but leaves the "log" folder below it unmade.
    EXPECT_FALSE(IsFolder(folder_.path() + "rlupdate\\log")) << value;
  }
}

TEST_F(LogDirTest, WithoutACommonFilesFolderLiesInTheTemporaryFolder) {
  const std::string expected = TempFolder() + "rlupdate\\log\\";
  struct Case {
    const char* what;
    void (*set)(test::SavedValue&);
  } cases[] = {
      {"no value", [](test::SavedValue& v) { v.Delete(); }},
      {"empty value", [](test::SavedValue& v) { v.SetString(""); }},
      {"not a string", [](test::SavedValue& v) { v.SetDword(1); }},
  };
  // A missing, an empty and a wrongly typed value all count as no folder at all, so each gives the
  // same path under the temporary folder.
  for (const Case& c : cases) {
    c.set(common_);
    EXPECT_EQ(std::string(paths_.GetLogDir()), expected) << c.what;
    EXPECT_TRUE(IsFolder(TempFolder() + "rlupdate")) << c.what;
  }
}

TEST_F(LogDirTest, ACommonFilesFolderTooLongForTheLogFolderGivesNone) {
  // The log folder adds a backslash and "rlupdate\log\" (14 characters) to the value.
  const std::string longest = folder_.path() + std::string(259 - 14 - folder_.path().size(), 'l');
  // The l's fill the path up to 245 characters: 245 + 14 = 259, the longest path that fits into
  // MAX_PATH (260) with its terminating null.
  ASSERT_TRUE(::CreateDirectoryA(longest.c_str(), nullptr));
  common_.SetString(longest);
  EXPECT_EQ(std::string(paths_.GetLogDir()).size(), 259u);

  const std::string tooLong = longest + "l";
  ASSERT_TRUE(::CreateDirectoryA(tooLong.c_str(), nullptr));
  // At 250 characters "rlupdate\" itself no longer fits, though "log\" alone still would.
  const std::string noRoomForRlupdate = longest + std::string(5, 'l');
  // The lengths are 246, 250 and 546: one character too many, too long for "rlupdate\" already
  // (250 + 1 + 9 = 260), and longer than MAX_PATH by itself.
  for (const std::string& value : {tooLong, noRoomForRlupdate, tooLong + std::string(300, 'l')}) {
    common_.SetString(value);
    // The answer is an empty string and not a null pointer, which EXPECT_STREQ would tell apart.
    EXPECT_STREQ(paths_.GetLogDir(), "") << value.size();
  }
  EXPECT_FALSE(IsFolder(tooLong + "\\rlupdate"));
}

}  // namespace
}  // namespace rlu
