/*
 * Tests what VerFlavorPaths::Init takes from the registry and from its application folder
 * argument, and how the object's life is tied to the channel store. Registry cases write a scratch
 * key under a flavor of their own, run Init and compare the derived folders through
 * ExpectDataPath(). The data path and the application folder are found independently, so one can
 * be empty while the other is set. Version and flavor together pick the key.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "ScratchRegistry.h"
#include "FakeChannelStore.h"
#include "paths/VerFlavorPaths.h"

namespace rlu {
namespace {

using test::FakeChannelStore;
using test::ProductKeyPath;
using test::ScratchKey;
using test::UniqueFlavor;

// Construction calls initialize() on the store and destruction calls clean(). A memberwise copy
// would add a clean() with no initialize() to match it.
static_assert(!std::is_copy_constructible_v<VerFlavorPaths>);
static_assert(!std::is_copy_assignable_v<VerFlavorPaths>);

std::string Chars(std::size_t count, char c = 'a') { return std::string(count, c); }

// Expects the four folders derived from the data path `root` (all empty when `root` is).
void ExpectDataPath(VerFlavorPaths& paths, const std::string& root, const std::string& what) {
  // Without a data path these three getters return an empty string, not the bare tail; the local
  // download base is the exception and returns null.
  auto derived = [&](const char* tail) { return root.empty() ? std::string() : root + tail; };
  EXPECT_EQ(std::string(paths.GetChannelFile()), derived("Components\\RLUpdate\\RLChan.dat"))
      << what;
  EXPECT_EQ(std::string(paths.GetUpdateComponentDir()), derived("Components\\RLUpdate\\")) << what;
  EXPECT_EQ(std::string(paths.GetComponentsDir()), derived("Components\\")) << what;
  const char* local = paths.GetLocalDownloadBaseDir();
  if (root.empty()) {
    EXPECT_EQ(local, nullptr) << what;
  } else {
    ASSERT_NE(local, nullptr) << what;
    EXPECT_EQ(std::string(local),
              root + "Components\\DownloadRL" + std::to_string(paths.GetVersion()) + "\\")
        << what;
  }
}

TEST(VerFlavorPathsInit, FindsTheDataPathOfVersionAndFlavor) {
  struct Value {
    const char* name;
    std::optional<std::string> text;  // none: a DWORD
  };
  // Changes the key or the argument, one at a time. With kNone and kEmpty the key is still written
  // under a generated flavor, so the empty result comes from the argument and not from an absent
  // key.
  enum class Flavor { kOwn, kNone, kEmpty, kNoKey, kThirtyOne, kThirtyTwo };
  struct Case {
    const char* what;
    std::uint32_t version;
    std::vector<Value> values;
    std::string expectedRoot;
    Flavor flavor = Flavor::kOwn;
  };
  const std::string exe = "C:\\App\\prog.exe";
  // DataPath counts from version 17 on. An absent or empty one falls back to Path, but one of the
  // wrong type or too long gives no data path, even beside a good Path. The longest has 3 + 225 =
  // 228 characters; with its backslash and the channel file's 30 that makes 259, the most that
  // fits with a NUL.
  const Case cases[] = {
      {"version 13 reads Path", 13, {{"Path", exe}}, "C:\\App\\"},
      {"version 17 prefers DataPath", 17, {{"DataPath", "D:\\Data"}, {"Path", exe}}, "D:\\Data\\"},
      {"DataPath ending in a backslash", 17, {{"DataPath", "D:\\Data\\"}}, "D:\\Data\\"},
      {"version 16 ignores DataPath", 16, {{"DataPath", "D:\\Data"}, {"Path", exe}}, "C:\\App\\"},
      {"version 17 without DataPath", 17, {{"Path", exe}}, "C:\\App\\"},
      {"empty DataPath", 17, {{"DataPath", ""}, {"Path", exe}}, "C:\\App\\"},
      {"DataPath not a string", 17, {{"DataPath", std::nullopt}, {"Path", exe}}, ""},
      {"Path without a backslash", 13, {{"Path", "prog.exe"}}, ""},
      {"Path at a drive's root", 13, {{"Path", "\\prog.exe"}}, ""},
      {"Path not a string", 13, {{"Path", std::nullopt}}, ""},
      {"Path in a folder of 4000 chars", 13, {{"Path", "C:\\" + Chars(3997) + "\\p.exe"}}, ""},
      {"no values", 13, {}, ""},
      {"no flavor", 13, {{"Path", exe}}, "", Flavor::kNone},
      {"empty flavor", 13, {{"Path", exe}}, "", Flavor::kEmpty},
      {"missing key", 13, {{"Path", exe}}, "", Flavor::kNoKey},
      {"flavor of 31 characters", 13, {{"Path", exe}}, "C:\\App\\", Flavor::kThirtyOne},
      {"flavor of 32 characters", 13, {{"Path", exe}}, "", Flavor::kThirtyTwo},
      {"version 41", 41, {{"Path", exe}}, ""},
      {"DataPath of 300 characters", 17, {{"DataPath", "D:\\" + Chars(297)}, {"Path", exe}}, ""},
      // The channel file adds 30 characters to the data path and its backslash.
      {"longest DataPath", 17, {{"DataPath", "D:\\" + Chars(225)}}, "D:\\" + Chars(225) + "\\"},
      {"DataPath one too long", 17, {{"DataPath", "D:\\" + Chars(226)}}, ""},
  };
  unsigned index = 0;
  for (const Case& c : cases) {
    // A new flavor for each case keeps one case's key from answering another. The two padded ones
    // are filled to exactly 31 and 32 characters, the lengths on either side of the limit.
    std::string flavor = UniqueFlavor(index++);
    if (c.flavor == Flavor::kThirtyOne) flavor += Chars(31 - flavor.size(), 'z');
    if (c.flavor == Flavor::kThirtyTwo) flavor += Chars(32 - flavor.size(), 'z');
    std::unique_ptr<ScratchKey> key;
    if (c.flavor != Flavor::kNoKey) {
      key = std::make_unique<ScratchKey>(HKEY_LOCAL_MACHINE, ProductKeyPath(c.version, flavor));
      for (const Value& v : c.values) {
        if (v.text) {
          key->SetString(v.name, *v.text);
        } else {
          key->SetDword(v.name, 1);
        }
      }
    }
    const char* givenFlavor = c.flavor == Flavor::kNone    ? nullptr
                              : c.flavor == Flavor::kEmpty ? ""
                                                           : flavor.c_str();
    FakeChannelStore store;
    // A fresh object for each case, so a path left from an earlier Init can't hide a failure.
    VerFlavorPaths paths(store);
    paths.Init(c.version, givenFlavor, "C:\\App");
    // Version and application folder are kept even when no data path is found.
    EXPECT_EQ(paths.GetVersion(), c.version) << c.what;
    EXPECT_STREQ(paths.GetAppPath(), "C:\\App\\") << c.what;
    ExpectDataPath(paths, c.expectedRoot, c.what);
  }
}

TEST(VerFlavorPathsInit, KeepsTheApplicationFolderEndingInABackslash) {
  struct Case {
    const char* what;
    const char* given;
    std::string expected;
  };
  // 3 + 255 = 258 characters leave room for a backslash and the NUL in 260 bytes; one character
  // more does not, and the folder becomes empty instead of being cut short.
  const std::string longest = "C:\\" + Chars(255);
  const std::string tooLong = "C:\\" + Chars(256);
  const Case cases[] = {
      {"without backslash", "C:\\App", "C:\\App\\"},
      {"with backslash", "C:\\App\\", "C:\\App\\"},
      {"empty", "", ""},
      {"null", nullptr, ""},
      {"258 characters", longest.c_str(), longest + "\\"},
      {"259 characters, no room for the backslash", tooLong.c_str(), ""},
  };
  FakeChannelStore store;
  VerFlavorPaths paths(store);
  for (const Case& c : cases) {
    // One object serves these cases in turn, so the empty results also show that the folder from
    // the case before is dropped.
    paths.Init(13, nullptr, c.given);
    EXPECT_EQ(std::string(paths.GetAppPath()), c.expected) << c.what;
  }
}

TEST(VerFlavorPathsInit, ALaterInitThatFindsNothingLeavesNoEarlierPath) {
  const std::string flavor = UniqueFlavor();
  ScratchKey key(HKEY_LOCAL_MACHINE, ProductKeyPath(13, flavor));
  key.SetString("Path", "C:\\App\\prog.exe");
  FakeChannelStore store;
  VerFlavorPaths paths(store);
  paths.Init(13, flavor.c_str(), "C:\\App");
  ExpectDataPath(paths, "C:\\App\\", "first Init");

  // No key was written for version 14 under this flavor, so the lookup fails and the folders of
  // version 13 must be gone.
  paths.Init(14, flavor.c_str(), "C:\\App");
  ExpectDataPath(paths, "", "second Init");
}

TEST(VerFlavorPathsLife, TakesPartInTheChannelStoresStartAndCleanUp) {
  FakeChannelStore store;
  {
    // The scopes nest so that the counts can be read between the two lifetimes: each object makes
    // its own initialize() and clean() call, and neither is saved up for the first or last one.
    VerFlavorPaths first(store);
    EXPECT_EQ(store.initialized, 1);
    {
      VerFlavorPaths second(store);
      EXPECT_EQ(store.initialized, 2);
      EXPECT_EQ(store.cleaned, 0);
    }
    EXPECT_EQ(store.cleaned, 1);
  }
  EXPECT_EQ(store.cleaned, 2);
}

}  // namespace
}  // namespace rlu
