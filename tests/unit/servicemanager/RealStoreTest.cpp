// The service manager over the real channel store, RLUChannel.dll, and a real channel file.
#include <gtest/gtest.h>

#include "ServiceManagerFixture.h"

namespace rlu::test {
namespace {

class RealStoreTest : public ServiceManagerFixture {
 protected:
  ServiceManagerDependencies RealDependencies() { return DependenciesWith(real_); }
  ComPtr<IServiceManager2> CreateReal() {
    ComPtr<IServiceManager2> manager;
    EXPECT_EQ(CServiceManager::CreateWithDependencies(RealDependencies(), nullptr,
                                                      IID_IServiceManager2, manager.put_void()),
              S_OK);
    return manager;
  }
  std::string Profile(const char* section, const char* key) {
    char text[260];
    ::GetPrivateProfileStringA(section, key, "(none)", text, sizeof(text), ChannelFile().c_str());
    return text;
  }

  ChannelStore& real_ = ProductionChannelStore();
};

TEST_F(RealStoreTest, AMissingChannelFileIsCreatedWithItsFirstValues) {
  ASSERT_EQ(::GetFileAttributesA(ChannelFile().c_str()), INVALID_FILE_ATTRIBUTES);
  ComPtr<IServiceManager2> manager = CreateReal();
  ASSERT_EQ(InitializeVFP(manager.get()), S_OK);
  EXPECT_NE(::GetFileAttributesA(ChannelFile().c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Profile("ChannelInfo", "DownloadDirectoryShared"), "0");
  char value[16];
  ASSERT_EQ(real_.getInfo(ChannelFile().c_str(), 34, value, sizeof(value)), 0);
  EXPECT_STREQ(value, "0");
  ASSERT_EQ(real_.getInfo(ChannelFile().c_str(), 50, value, sizeof(value)), 0);
  EXPECT_STREQ(value, "1");
}

TEST_F(RealStoreTest, ASessionReadsAndWritesTheChannelFile) {
  WriteGuide(
      "<SERVICE NAME=\"Weather\" FREQUENCY=\"12\" TARGET=\"wx\" SOURCE=\"http://bg/wx\"/>\n"
      "<SERVICE NAME=\"Traffic\" FREQUENCY=\"6\" TARGET=\"tr\" SOURCE=\"http://bg/tr\"/>\n");
  ComPtr<IServiceManager2> manager = CreateReal();
  const Bstr flavor = BstrFromAnsi(flavor_);
  const Bstr app = BstrFromAnsi(kAppPath);
  // A fresh installation: no channel has been updated yet, which is no failure.
  ASSERT_EQ(manager->Initialize(kVersion, flavor.get(), app.get()), S_OK);

  Bstr name;
  EXPECT_EQ(manager->GetChannelNameByIndex(1, name.put()), S_OK);
  EXPECT_EQ(Text(name), L"Traffic");
  const Bstr traffic(L"Traffic");
  const Bstr shown(L"Road traffic");
  EXPECT_EQ(manager->put_DisplayName(traffic.get(), shown.get()), S_OK);
  EXPECT_EQ(manager->get_DisplayName(traffic.get(), name.put()), S_OK);
  EXPECT_EQ(Text(name), L"Road traffic");
  EXPECT_EQ(manager->put_AlwaysUpdate(traffic.get(), 1), S_OK);
  long always = 0;
  EXPECT_EQ(manager->get_AlwaysUpdate(traffic.get(), &always), S_OK);
  EXPECT_EQ(always, -1);
  EXPECT_EQ(Profile("Traffic", "AlwaysUpdate"), "1");

  const Bstr shared = BstrFromAnsi(data_.file("Shared"));
  ASSERT_EQ(manager->SetSharedDownloadDir(shared.get(), VARIANT_TRUE), S_OK);
  Bstr folder;
  VARIANT_BOOL isShared = VARIANT_FALSE;
  EXPECT_EQ(manager->GetSharedDownloadDir(folder.put(), &isShared), S_OK);
  EXPECT_EQ(isShared, VARIANT_TRUE);
  EXPECT_EQ(Text(folder), Wide(data_.file("Shared\\")));
  EXPECT_EQ(manager->SetSharedDownloadDir(shared.get(), VARIANT_FALSE), S_OK);
  EXPECT_EQ(manager->GetSharedDownloadDir(folder.put(), &isShared), S_OK);
  EXPECT_EQ(isShared, VARIANT_FALSE);
  EXPECT_EQ(Text(folder), Wide(LocalDownloadBase()));

  EXPECT_EQ(manager->BackgroundDownloadPermitted(), S_OK);
  EXPECT_EQ(manager->CommitBackgroundState(), S_OK);
  EXPECT_EQ(Profile("ChannelInfo", "BackgroundPermitted"), "1");
  EXPECT_EQ(manager->ApplicationStart(), S_OK);
}

}  // namespace
}  // namespace rlu::test
