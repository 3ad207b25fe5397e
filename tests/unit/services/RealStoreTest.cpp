// The collection over the real channel store, RLUChannel.dll, and a real channel file: what the
// loader writes is what the store and Windows' own profile functions read back.
#include <gtest/gtest.h>

#include <string>

#include "ServicesFixture.h"
#include "com/ComPtr.h"
#include "services/CServices.h"

namespace rlu::test {
namespace {

class RealStoreTest : public ServicesFixture {
 protected:
  std::string Profile(const char* section, const char* key) {
    char text[260];
    ::GetPrivateProfileStringA(section, key, "(none)", text, sizeof(text), ChannelFile().c_str());
    return text;
  }
  std::string Stored(const char* section, const char* key) {
    char text[260];
    const int read = real_.getString(section, key, "", text, sizeof(text), ChannelFile().c_str());
    return read == 0 ? text : "(" + std::to_string(read) + ")";
  }
  ComPtr<IService> Service(IServices* services, const wchar_t* name) {
    const Bstr asked(name);
    ComPtr<IService> service;
    EXPECT_EQ(services->GetService(asked.get(), service.put()), S_OK) << Text(asked);
    return service;
  }

  ChannelStore& real_ = ProductionChannelStore();
};

TEST_F(RealStoreTest, LoaderAndChannelStoreAgree) {
  ASSERT_TRUE(WriteFileText(ChannelFile(),
                            "[ChannelList]\r\nChan000=Weather\r\n"
                            "[Weather]\r\nActiveEnabled=1\r\nHiddenEnabled=0\r\n"
                            "BackgroundEnabled=1\r\nForegroundEnabled=0\r\n"
                            "LastUpdate=2024_01_02_03_04_05\r\nAlwaysUpdate=0\r\n"
                            "DisplayName=Forecasts\r\n"));
  ASSERT_EQ(real_.setInfo(ChannelFile().c_str(), 34, "1"), 0);
  ASSERT_EQ(real_.setChannelAttribute(ChannelFile().c_str(), "Weather", 1, "wx"), 0);
  WriteGuide(
      "<SERVICE NAME=\"Traffic\" FREQUENCY=\"6\" TARGET=\"tr\" SOURCE=\"http://bg/tr\" "
      "ACTIVE=\"TRUE\" ENABLEFOREGROUND=\"true\" HTMLPATH=\"DIR_PATH_FULL\" "
      "HTMLDESCRIPTIONFILE=\"http://x/tr.htm\"/>\n"
      "<SERVICE NAME=\"Weather\" FREQUENCY=\"12\" TARGET=\"wx\" SOURCE=\"http://bg/wx\"/>\n");

  ComPtr<IServices> services;
  ASSERT_EQ(CServices::CreateWithDependencies({real_, messages_}, nullptr, IID_IServices,
                                              services.put_void()),
            S_OK);
  const Bstr flavor = BstrFromAnsi(flavor_);
  const Bstr app = BstrFromAnsi(kAppPath);
  ASSERT_EQ(services->Initialize(kVersion, flavor.get(), app.get()), S_OK);

  EXPECT_EQ(Profile("ChannelList", "Chan000"), "Weather");
  EXPECT_EQ(Profile("ChannelList", "Chan001"), "Traffic");
  EXPECT_EQ(Profile("Traffic", "Status"), "1");
  EXPECT_EQ(Profile("Traffic", "HTMLPath"), "2");
  EXPECT_EQ(Profile("Weather", "Frequency"), "12");
  EXPECT_EQ(Profile("Weather", "SourceURL"), "http://bg/wx");
  EXPECT_EQ(Profile("Weather", "DisplayName"), "Weather");
  char next[16];
  ASSERT_EQ(real_.getInfo(ChannelFile().c_str(), 34, next, sizeof(next)), 0);
  EXPECT_STREQ(next, "2");

  const ComPtr<IService> weather = Service(services.get(), L"WEATHER");
  const ComPtr<IService> traffic = Service(services.get(), L"traffic");
  ASSERT_TRUE(weather && traffic);
  BOOL flag = 0;
  EXPECT_EQ(weather->get_BackgroundDownloadEnabled(&flag), S_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(traffic->get_ForegroundDownloadEnabled(&flag), S_OK);
  EXPECT_EQ(flag, 1);
  Bstr text;
  EXPECT_EQ(weather->get_LastUpdate(text.put()), S_OK);
  EXPECT_EQ(Text(text), L"2024_01_02_03_04_05");
  EXPECT_EQ(traffic->get_HTMLDescriptionFile(0, text.put()), S_OK);
  EXPECT_EQ(Text(text), L"http://x/tr.htm");

  // A setting changed in the store shows after a reload; the list gains nothing.
  ASSERT_EQ(real_.writeString("Weather", "HiddenEnabled", "1", ChannelFile().c_str()), 0);
  EXPECT_EQ(services->ReloadServices(), S_OK);
  const ComPtr<IService> reloaded = Service(services.get(), L"Weather");
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->get_Hidden(&flag), S_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(Profile("ChannelList", "Chan002"), "(none)");
  ASSERT_EQ(real_.getInfo(ChannelFile().c_str(), 34, next, sizeof(next)), 0);
  EXPECT_STREQ(next, "2");

  ASSERT_EQ(reloaded->put_BackgroundDownloadEnabled(FALSE), S_OK);
  EXPECT_EQ(services->CommitBackgroundServices(), S_OK);
  EXPECT_EQ(Stored("Weather", "BackgroundEnabled"), "0");
  EXPECT_EQ(Stored("Traffic", "BackgroundEnabled"), "0");
}

TEST_F(RealStoreTest, FreshInstallationLoadsAndKeepsTheUsersSettings) {
  // Empty, as the service manager creates it before the first load.
  ASSERT_TRUE(WriteFileText(ChannelFile(), ""));
  WriteGuide(
      "<SERVICE NAME=\"Traffic\" TARGET=\"tr\" SOURCE=\"http://bg/tr\"/>\n"
      "<SERVICE NAME=\"Weather\" TARGET=\"wx\" SOURCE=\"http://bg/wx\" "
      "ALWAYSUPDATE=\"FALSE\"/>\n");
  ComPtr<IServices> services;
  ASSERT_EQ(CServices::CreateWithDependencies({real_, messages_}, nullptr, IID_IServices,
                                              services.put_void()),
            S_OK);
  const Bstr flavor = BstrFromAnsi(flavor_);
  const Bstr app = BstrFromAnsi(kAppPath);
  // No channel has been updated yet, so none has a "LastUpdate".
  ASSERT_EQ(services->Initialize(kVersion, flavor.get(), app.get()), S_OK);
  EXPECT_EQ(Stored("Weather", "LastUpdate"), "(12)");

  // What the user set since shows after the next load.
  ASSERT_EQ(real_.writeString("Weather", "AlwaysUpdate", "1", ChannelFile().c_str()), 0);
  ASSERT_EQ(services->ReloadServices(), S_OK);
  const ComPtr<IService> weather = Service(services.get(), L"Weather");
  ASSERT_TRUE(weather);
  long always = 0;
  EXPECT_EQ(weather->get_AlwaysUpdate(&always), S_OK);
  EXPECT_EQ(always, 1);
  Bstr text;
  EXPECT_EQ(weather->get_LastUpdate(text.put()), S_OK);
  EXPECT_EQ(Text(text), L"");
}

}  // namespace
}  // namespace rlu::test
