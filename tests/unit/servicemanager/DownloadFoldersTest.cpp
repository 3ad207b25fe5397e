// The shared and local download folders, and the version resources of files.
#include <gtest/gtest.h>

#include "ServiceManagerFixture.h"
#include "com/ModulePath.h"

namespace rlu::test {
namespace {

using DownloadFoldersTest = ServiceManagerFixture;

TEST_F(DownloadFoldersTest, OnlyAStoredOneMeansShared) {
  ComPtr<IServiceManager2> manager = Initialized();
  // Only the exact text "1" means shared. "true" does not count here, although AlwaysUpdate
  // accepts it.
  const struct {
    const char* stored;
    VARIANT_BOOL shared;
  } cases[] = {
      {"1", VARIANT_TRUE}, {"true", VARIANT_FALSE}, {"0", VARIANT_FALSE}, {"", VARIANT_FALSE}};
  for (const auto& c : cases) {
    store_.sections["ChannelInfo"]["DownloadDirectoryShared"] = c.stored;
    Bstr path;
    // The 7 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, so an unwritten output would
    // be noticed.
    VARIANT_BOOL shared = 7;
    EXPECT_EQ(manager->GetSharedDownloadDir(path.put(), &shared), S_OK) << c.stored;
    EXPECT_EQ(shared, c.shared) << c.stored;
    EXPECT_EQ(Text(path), Wide(LocalDownloadBase()));
  }
  // A flag that cannot be read is an error, but the folder is handed out.
  store_.sections["ChannelInfo"].clear();
  Bstr path;
  VARIANT_BOOL shared = 7;
  // The caller gets an error together with usable outputs: the flag is false and the path is
  // filled in.
  EXPECT_EQ(manager->GetSharedDownloadDir(path.put(), &shared), 0x800400E8);
  EXPECT_EQ(shared, VARIANT_FALSE);
  EXPECT_EQ(Text(path), Wide(LocalDownloadBase()));
  EXPECT_EQ(manager->GetSharedDownloadDir(nullptr, &shared), E_POINTER);
}

TEST_F(DownloadFoldersTest, SettingTheSharedFolderWritesTheFolderOnlyWhenShared) {
  ComPtr<IServiceManager2> manager = Initialized();
  store_.sections["ChannelInfo"]["DownloadDirectory"] = "\\\\server\\share\\old\\";
  const Bstr folder(L"\\\\server\\share\\new\\");
  EXPECT_EQ(manager->SetSharedDownloadDir(folder.get(), VARIANT_FALSE), S_OK);
  EXPECT_EQ(store_.Value("ChannelInfo", "DownloadDirectoryShared"), "0");
  EXPECT_EQ(store_.Value("ChannelInfo", "DownloadDirectory"), "\\\\server\\share\\old\\");
  // Turning sharing off writes the flag alone, so the folder stored earlier is still there should
  // sharing be turned on again.
  EXPECT_EQ(store_.WritesTo("ChannelInfo").size(), 1u);

  EXPECT_EQ(manager->SetSharedDownloadDir(folder.get(), VARIANT_TRUE), S_OK);
  EXPECT_EQ(store_.Value("ChannelInfo", "DownloadDirectoryShared"), "1");
  EXPECT_EQ(store_.Value("ChannelInfo", "DownloadDirectory"), "\\\\server\\share\\new\\");

  // The store's code 7 is carried in the low part of the result, giving 0x80040007.
  store_.failing["ChannelInfo"] = 7;
  EXPECT_EQ(manager->SetSharedDownloadDir(folder.get(), VARIANT_TRUE),
            static_cast<HRESULT>(0x80040007));
}

// Whichever of the two writes fails, the flag and the folder stay the pair they were: the
// folder goes first, and a failed flag puts the earlier folder (or none) back.
TEST_F(DownloadFoldersTest, AFailedWriteLeavesTheEarlierSharedPair) {
  ComPtr<IServiceManager2> manager = Initialized();
  const Bstr folder(L"\\\\server\\share\\new\\");
  // Runs four combinations: each of the two writes fails once with an earlier folder stored and
  // once without one.
  for (const char* failing : {"DownloadDirectory", "DownloadDirectoryShared"}) {
    for (const std::optional<std::string>& earlier :
         {std::optional<std::string>("\\\\server\\share\\old\\"), std::optional<std::string>()}) {
      // The whole section is replaced, so nothing written by the previous combination can pass for
      // a correct rollback.
      store_.sections["ChannelInfo"] = {{"DownloadDirectoryShared", "0"}};
      if (earlier) store_.sections["ChannelInfo"]["DownloadDirectory"] = *earlier;
      // Only the write of this one key fails, so the other write can succeed and has to be undone
      // where necessary.
      store_.failingWrites = {{std::string("ChannelInfo/") + failing, 7}};
      EXPECT_EQ(manager->SetSharedDownloadDir(folder.get(), VARIANT_TRUE),
                static_cast<HRESULT>(0x80040007))
          << failing;
      EXPECT_EQ(store_.Value("ChannelInfo", "DownloadDirectoryShared"), "0") << failing;
      // Where no folder was stored before, the value must be absent again and not left as an empty
      // text.
      EXPECT_EQ(store_.Value("ChannelInfo", "DownloadDirectory"), earlier) << failing;
    }
  }
}

TEST_F(DownloadFoldersTest, AFolderInsideTheApplicationIsNotShared) {
  ComPtr<IServiceManager2> manager = Initialized();
  CServiceManager* object = Object(manager.get());
  // A folder below the application's own path is accepted, but it is recorded as not shared and
  // its path is not stored.
  const Bstr inside = BstrFromAnsi(std::string(kAppPath) + "\\Downloads\\");
  EXPECT_EQ(object->SetDownloadDirectory(inside.get()), S_OK);
  EXPECT_EQ(store_.Value("ChannelInfo", "DownloadDirectoryShared"), "0");
  EXPECT_EQ(store_.Value("ChannelInfo", "DownloadDirectory"), std::nullopt);

  // A shared folder passes the same rule as through SetSharedDownloadDir.
  for (const wchar_t* refused : {L"relshared", L"", L"D:\\a\r\nInjected=1"}) {
    // A relative path, an empty one and one with a line break are refused before anything is
    // written, so the flag and folder keep the state from the call above.
    EXPECT_EQ(object->SetDownloadDirectory(Bstr(refused).get()), E_INVALIDARG);
    EXPECT_EQ(store_.Value("ChannelInfo", "DownloadDirectoryShared"), "0");
    EXPECT_EQ(store_.Value("ChannelInfo", "DownloadDirectory"), std::nullopt);
  }
  EXPECT_EQ(object->SetDownloadDirectory(nullptr), E_INVALIDARG);

  // An absolute folder outside the application sets the flag and stores the path in the same call.
  const Bstr outside(L"D:\\Shared\\RL\\");
  EXPECT_EQ(object->SetDownloadDirectory(outside.get()), S_OK);
  EXPECT_EQ(store_.Value("ChannelInfo", "DownloadDirectoryShared"), "1");
  EXPECT_EQ(store_.Value("ChannelInfo", "DownloadDirectory"), "D:\\Shared\\RL\\");

  Bstr base;
  EXPECT_EQ(object->GetDownloadBaseDirectory(base.put()), S_OK);
  // The base folder remains the local one even though a shared folder has just been set.
  EXPECT_EQ(Text(base), Wide(LocalDownloadBase()));
  ComPtr<IServiceManager2> fresh = Create();
  EXPECT_EQ(Object(fresh.get())->GetDownloadBaseDirectory(base.put()), S_OK);
  // Before initialization there is no base folder, and the call reports this with S_OK and a null
  // string, so callers must check the string.
  EXPECT_TRUE(base.null());
}

TEST_F(DownloadFoldersTest, VersionPartsComeFromTheVersionResource) {
  ComPtr<IServiceManager2> manager = Create();
  CServiceManager* object = Object(manager.get());
  // RLUServiceMgr.dll carries version 12.0.0.1.
  const std::string dll = ThisModuleFolder() + "RLUServiceMgr.dll";
  VS_FIXEDFILEINFO info = {};
  // This method answers 0 for success and a nonzero code for failure, unlike its neighbours that
  // return an HRESULT.
  EXPECT_EQ(object->GetFileFixedInfo(dll.c_str(), &info), 0u);
  // The signature is the fixed value that marks a valid VS_FIXEDFILEINFO, so the structure was
  // really filled in.
  EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
  long major = 0;
  long third = 0;
  EXPECT_EQ(object->GetFileVersionParts(dll.c_str(), &major, &third), S_OK);
  EXPECT_EQ(major, 12);
  EXPECT_EQ(third, 0);

  const std::string missing = data_.file("missing.exe");
  EXPECT_NE(object->GetFileFixedInfo(missing.c_str(), &info), 0u);
  // A file that cannot be read is still S_OK, with -1 in both parts. Callers must test the parts
  // and not the result.
  EXPECT_EQ(object->GetFileVersionParts(missing.c_str(), &major, &third), S_OK);
  EXPECT_EQ(major, -1);
  EXPECT_EQ(third, -1);
  // A file without a version resource.
  const std::string plain = data_.file("plain.txt");
  // The file exists but has no version resource, which must fail just like a missing file.
  ASSERT_TRUE(WriteFileText(plain, "no resources"));
  EXPECT_NE(object->GetFileFixedInfo(plain.c_str(), &info), 0u);
}

}  // namespace
}  // namespace rlu::test
