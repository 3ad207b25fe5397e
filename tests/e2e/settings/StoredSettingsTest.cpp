// The user's channel settings through the registered service manager and the real channel
// store: kept across starts, made whole after a creation the store stopped, and never reported
// stored when the channel file refused them.
#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdio>
#include <string>

#include "BstrText.h"
#include "ProductInstallation.h"
#include "RLUServiceMgr_h.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"

namespace rlu::test {
namespace {

constexpr long kVersion = 20;
constexpr wchar_t kAppPath[] = L"C:\\Program Files\\Ravenledge";

class StoredSettingsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(apartment_.result(), S_OK); }
  void TearDown() override {
    // The file may have been made read-only; the installation removes it.
    ::SetFileAttributesA(product_.ChannelFile().c_str(), FILE_ATTRIBUTE_NORMAL);
  }

  // A start of the product: a service manager of the registered class, initialised.
  ComPtr<IServiceManager2> Start() {
    ComPtr<IServiceManager2> manager;
    EXPECT_EQ(::CoCreateInstance(CLSID_CServiceManager, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IServiceManager2, manager.put_void()),
              S_OK);
    if (!manager) return manager;
    const Bstr flavor = BstrFromAnsi(product_.flavor());
    const Bstr app(kAppPath);
    EXPECT_TRUE(SUCCEEDED(manager->Initialize(kVersion, flavor.get(), app.get())));
    return manager;
  }
  ComPtr<IService> Service(IServiceManager2* manager, const wchar_t* name) {
    ComPtr<IServices> services;
    EXPECT_EQ(manager->Services(services.put()), S_OK);
    ComPtr<IService> service;
    if (!services) return service;
    const Bstr asked(name);
    EXPECT_EQ(services->GetService(asked.get(), service.put()), S_OK) << Text(asked);
    return service;
  }
  static BOOL Flag(IService* service, HRESULT (STDMETHODCALLTYPE IService::*get)(BOOL*)) {
    BOOL value = 7;
    EXPECT_EQ((service->*get)(&value), S_OK);
    return value;
  }
  std::string Profile(const char* section, const char* key) {
    char text[260];
    ::GetPrivateProfileStringA(section, key, "(none)", text, sizeof(text),
                               product_.ChannelFile().c_str());
    return text;
  }
  // A channel's four flags as the service shows them and as the file keeps them, in one text
  // each, so that a mismatch shows all four.
  static std::string ShownFlags(IService* service) {
    return "active " + std::to_string(Flag(service, &IService::get_Active)) + ", hidden " +
           std::to_string(Flag(service, &IService::get_Hidden)) + ", background " +
           std::to_string(Flag(service, &IService::get_BackgroundDownloadEnabled)) +
           ", foreground " +
           std::to_string(Flag(service, &IService::get_ForegroundDownloadEnabled));
  }
  std::string StoredFlags(const char* channel) {
    return "active " + Profile(channel, "ActiveEnabled") + ", hidden " +
           Profile(channel, "HiddenEnabled") + ", background " +
           Profile(channel, "BackgroundEnabled") + ", foreground " +
           Profile(channel, "ForegroundEnabled");
  }
  // The values of the channel list naming `channel`.
  int ListEntries(const std::string& channel) {
    int entries = 0;
    for (int position = 0; position < 20; ++position) {
      char key[16];
      std::snprintf(key, sizeof(key), "Chan%03d", position);
      if (Profile("ChannelList", key) == channel) ++entries;
    }
    return entries;
  }

  ComApartment apartment_;
  ProductInstallation product_{kVersion};
};

TEST_F(StoredSettingsTest, AChannelWithoutTargetIsListedOnceAndKeepsTheUsersChoice) {
  product_.WriteGuide(
      "<SERVICE NAME=\"Weather\" TARGET=\"wx\" SOURCE=\"http://bg/wx\" ACTIVE=\"TRUE\"/>\n"
      "<SERVICE NAME=\"Notes\" SOURCE=\"http://bg/notes\" ACTIVE=\"TRUE\"/>\n");
  for (int start = 0; start < 6; ++start) {
    const ComPtr<IServiceManager2> manager = Start();
    ASSERT_TRUE(manager) << start;
    const ComPtr<IService> notes = Service(manager.get(), L"Notes");
    ASSERT_TRUE(notes) << start;
    if (start == 0) {
      ASSERT_EQ(notes->put_Active(FALSE), S_OK);
      const Bstr name(L"Notes");
      ASSERT_EQ(manager->CommitService(name.get()), S_OK);
    } else {
      EXPECT_EQ(Flag(notes.get(), &IService::get_Active), FALSE) << start;
    }
  }
  EXPECT_EQ(ListEntries("Notes"), 1);
  EXPECT_EQ(ListEntries("Weather"), 1);
  EXPECT_EQ(Profile("Notes", "ActiveEnabled"), "0");
}

TEST_F(StoredSettingsTest, AChannelTheStoreCouldNotCreateIsMadeWholeOnceTheGuideIsFixed) {
  // The store refuses a value with a line feed in it.
  product_.WriteGuide(
      "<SERVICE NAME=\"Broken\" TARGET=\"br\" SOURCE=\"http://bg/&#10;br\" HIDDEN=\"FALSE\" "
      "ACTIVE=\"TRUE\" ENABLEBACKGROUND=\"FALSE\" ENABLEFOREGROUND=\"FALSE\"/>\n");
  Start();
  EXPECT_EQ(ListEntries("Broken"), 0);

  product_.WriteGuide(
      "<SERVICE NAME=\"Broken\" TARGET=\"br\" SOURCE=\"http://bg/br\" HIDDEN=\"FALSE\" "
      "ACTIVE=\"TRUE\" ENABLEBACKGROUND=\"FALSE\" ENABLEFOREGROUND=\"FALSE\"/>\n");
  {
    const ComPtr<IServiceManager2> manager = Start();
    ASSERT_TRUE(manager);
    EXPECT_EQ(ListEntries("Broken"), 1);
    const ComPtr<IService> broken = Service(manager.get(), L"Broken");
    ASSERT_TRUE(broken);
    EXPECT_EQ(ShownFlags(broken.get()), "active 1, hidden 0, background 0, foreground 0");
    ASSERT_EQ(broken->put_Active(FALSE), S_OK);
    const Bstr name(L"Broken");
    EXPECT_EQ(manager->CommitService(name.get()), S_OK);
  }
  EXPECT_EQ(StoredFlags("Broken"), "active 0, hidden 0, background 0, foreground 0");
  EXPECT_EQ(Profile("Broken", "SourceURL"), "(none)") << "made as a new channel";
}

// A channel file in which an older loader stopped a creation after the target: the channel is
// one the store knows, without a single flag stored.
TEST_F(StoredSettingsTest, AHalfMadeChannelOfAnOlderLoaderShowsAndKeepsTheGuidesFlags) {
  product_.WriteChannelFile(
      "[ChannelInfo]\r\nDownloadDirectoryShared=0\r\n[RLChannel|Info]\r\n34=0\r\n50=1\r\n"
      "[Broken]\r\nStatus=1\r\n[Broken|Attributes]\r\n1=br\r\n");
  product_.WriteGuide(
      "<SERVICE NAME=\"Broken\" TARGET=\"br\" SOURCE=\"http://bg/br\" HIDDEN=\"FALSE\" "
      "ACTIVE=\"TRUE\" ENABLEBACKGROUND=\"TRUE\"/>\n");
  const ComPtr<IServiceManager2> manager = Start();
  ASSERT_TRUE(manager);
  const ComPtr<IService> broken = Service(manager.get(), L"Broken");
  ASSERT_TRUE(broken);
  EXPECT_EQ(ShownFlags(broken.get()), "active 1, hidden 0, background 1, foreground 0");
  ASSERT_EQ(broken->put_Active(FALSE), S_OK);
  const Bstr name(L"Broken");
  EXPECT_EQ(manager->CommitService(name.get()), S_OK);
  EXPECT_EQ(StoredFlags("Broken"), "active 0, hidden 0, background 1, foreground 0");
  EXPECT_EQ(Profile("Broken", "SourceURL"), "http://bg/br") << "refreshed as a known channel";
}

TEST_F(StoredSettingsTest, CommitsOnAReadOnlyChannelFileAnswerTheRefusal) {
  product_.WriteGuide(
      "<SERVICE NAME=\"Weather\" TARGET=\"wx\" SOURCE=\"http://bg/wx\"/>\n"
      "<SERVICE NAME=\"Traffic\" TARGET=\"tr\" SOURCE=\"http://bg/tr\"/>\n");
  const ComPtr<IServiceManager2> manager = Start();
  ASSERT_TRUE(manager);
  ComPtr<IServices> services;
  ASSERT_EQ(manager->Services(services.put()), S_OK);
  const ComPtr<IService> weather = Service(manager.get(), L"Weather");
  ASSERT_TRUE(weather);
  ASSERT_EQ(weather->put_ForegroundDownloadEnabled(TRUE), S_OK);
  ASSERT_EQ(weather->put_BackgroundDownloadEnabled(TRUE), S_OK);
  ASSERT_EQ(manager->put_BackgroundDownloadEnabled(VARIANT_TRUE), S_OK);
  const std::string before = ReadFileText(product_.ChannelFile());
  ASSERT_TRUE(::SetFileAttributesA(product_.ChannelFile().c_str(), FILE_ATTRIBUTE_READONLY));

  const Bstr name(L"Weather");
  ASSERT_EQ(manager->put_AlwaysUpdate(name.get(), 1), E_FAIL) << "the file takes no writes";
  const HRESULT refused = manager->CommitService(name.get());
  EXPECT_EQ(refused & 0xFFFF0000u, 0x80040000u) << std::hex << refused;
  EXPECT_NE(refused & 0xFFFFu, 0u);
  // Every other commit answers the same refusal.
  EXPECT_EQ(manager->CommitBackgroundState(), refused);
  EXPECT_EQ(services->CommitForegroundServices(), refused);
  EXPECT_EQ(services->CommitBackgroundServices(), refused);
  EXPECT_EQ(ReadFileText(product_.ChannelFile()), before);

  // Once the file can be written again, the same commits store what they were given.
  ASSERT_TRUE(::SetFileAttributesA(product_.ChannelFile().c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(manager->CommitBackgroundState(), S_OK);
  EXPECT_EQ(services->CommitForegroundServices(), S_OK);
  EXPECT_EQ(Profile("ChannelInfo", "BackgroundEnabled"), "1");
  EXPECT_EQ(Profile("Weather", "ForegroundEnabled"), "1");

  // Permitting background downloads makes a read-only file writable first; a folder where the
  // file should be takes no write at all, and the permission is not reported stored.
  ASSERT_TRUE(::DeleteFileA(product_.ChannelFile().c_str()));
  ASSERT_TRUE(::CreateDirectoryA(product_.ChannelFile().c_str(), nullptr));
  const HRESULT permitted = manager->BackgroundDownloadPermitted();
  EXPECT_EQ(permitted & 0xFFFF0000u, 0x80040000u) << std::hex << permitted;
  ::RemoveDirectoryA(product_.ChannelFile().c_str());
}

}  // namespace
}  // namespace rlu::test
