// The collection over the real channel store, RLUChannel.dll, and a real channel file: what the
// loader writes is what the store and Windows' own profile functions read back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "channelstore/ForwardingChannelStore.h"
#include "ServicesFixture.h"
#include "com/ComPtr.h"
#include "services/CServices.h"

namespace rlu::test {
namespace {

// The real store as a library without transactions would be: every call by itself.
class CallByCallStore final : public ForwardingChannelStore {
 public:
  using ForwardingChannelStore::ForwardingChannelStore;
  // The call is answered here and not passed on, so the wrapped store never hears of a
  // transaction. endUpdate answers the same way, which keeps the pair consistent for a caller that
  // checks both.
  int beginUpdate(const char*) override { return kNoTransactions; }
  int endUpdate(const char*, int) override { return kNoTransactions; }
};

// Two independent readers look at the same file: Profile goes through Windows, Stored through the
// channel store. A value written in a form that just one of them understands shows up as a
// difference.
class RealStoreTest : public ServicesFixture {
 protected:
  // "(none)" is the default Windows hands back when the section or key is missing, so a test can
  // tell a missing entry from an empty one. A value longer than 259 characters would come back
  // cut.
  std::string Profile(const char* section, const char* key) {
    char text[260];
    ::GetPrivateProfileStringA(section, key, "(none)", text, sizeof(text), ChannelFile().c_str());
    return text;
  }
  // Gives the value, or the store's failure code in parentheses: a read that answers 12 becomes
  // "(12)". The buffer is looked at only after a 0, since it starts uninitialized.
  std::string Stored(const char* section, const char* key) {
    char text[260];
    const int read = real_.getString(section, key, "", text, sizeof(text), ChannelFile().c_str());
    return read == 0 ? text : "(" + std::to_string(read) + ")";
  }
  // Uses EXPECT because gtest's ASSERT needs a function returning void. A failed lookup therefore
  // still returns, and callers assert on the pointer before using it.
  ComPtr<IService> Service(IServices* services, const wchar_t* name) {
    const Bstr asked(name);
    ComPtr<IService> service;
    EXPECT_EQ(services->GetService(asked.get(), service.put()), S_OK) << Text(asked);
    return service;
  }

  // Hands back the raw HRESULT, because the tests tell S_OK, another success code and E_FAIL
  // apart.
  HRESULT Initialize(IServices* services) {
    const Bstr flavor = BstrFromAnsi(flavor_);
    const Bstr app = BstrFromAnsi(kAppPath);
    return services->Initialize(kVersion, flavor.get(), app.get());
  }
  // Only the store is real here; the message component is still the fixture's fake.
  ComPtr<IServices> CreateReal() {
    ComPtr<IServices> services;
    EXPECT_EQ(CServices::CreateWithDependencies({real_, messages_}, nullptr, IID_IServices,
                                                services.put_void()),
              S_OK);
    return services;
  }
  // Binary mode keeps "\r\n" as two characters, so comparisons are byte for byte. A file that
  // can't be opened reads as empty text.
  std::string FileBytes() {
    std::ifstream file(ChannelFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  // The same object is given to the collection and used directly by the tests, so both work on one
  // store.
  ChannelStore& real_ = ProductionChannelStore();
};

// Weather is already in the file and Traffic is new, so a single load has to merge one channel and
// append the other.
TEST_F(RealStoreTest, LoaderAndChannelStoreAgree) {
  ASSERT_TRUE(WriteFileText(ChannelFile(),
                            "[ChannelList]\r\nChan000=Weather\r\n"
                            "[Weather]\r\nActiveEnabled=1\r\nHiddenEnabled=0\r\n"
                            "BackgroundEnabled=1\r\nForegroundEnabled=0\r\n"
                            "LastUpdate=2024_01_02_03_04_05\r\nAlwaysUpdate=0\r\n"
                            "DisplayName=Forecasts\r\n"));
  // Entry 34 moves with the channel list: it is 1 while only Chan000 exists and must read 2 once
  // Chan001 has been added.
  ASSERT_EQ(real_.setInfo(ChannelFile().c_str(), 34, "1"), 0);
  // The same text as Weather's TARGET in the guide below.
  ASSERT_EQ(real_.setChannelAttribute(ChannelFile().c_str(), "Weather", 1, "wx"), 0);
  // Traffic comes first in the guide on purpose: the numbers in the list must follow what the file
  // already holds, not the guide's order.
  WriteGuide(
      "<SERVICE NAME=\"Traffic\" FREQUENCY=\"6\" TARGET=\"tr\" SOURCE=\"http://bg/tr\" "
      "ACTIVE=\"TRUE\" ENABLEFOREGROUND=\"true\" HTMLPATH=\"DIR_PATH_FULL\" "
      "HTMLDESCRIPTIONFILE=\"http://x/tr.htm\"/>\n"
      "<SERVICE NAME=\"Weather\" FREQUENCY=\"12\" TARGET=\"wx\" SOURCE=\"http://bg/wx\"/>\n");

  const ComPtr<IServices> services = CreateReal();
  ASSERT_TRUE(services);
  ASSERT_EQ(Initialize(services.get()), S_OK);

  // Weather keeps number 000 although it is second in the guide; Traffic takes the next free
  // number.
  EXPECT_EQ(Profile("ChannelList", "Chan000"), "Weather");
  EXPECT_EQ(Profile("ChannelList", "Chan001"), "Traffic");
  // Words in the guide become numbers in the file: ACTIVE="TRUE" is stored as Status 1, and
  // DIR_PATH_FULL as HTMLPath 2.
  EXPECT_EQ(Profile("Traffic", "Status"), "1");
  EXPECT_EQ(Profile("Traffic", "HTMLPath"), "2");
  EXPECT_EQ(Profile("Weather", "Frequency"), "12");
  EXPECT_EQ(Profile("Weather", "SourceURL"), "http://bg/wx");
  // The file said "Forecasts", but the guide's Weather has no DISPLAYNAME. The load then stores
  // the channel's name instead of keeping the old text.
  EXPECT_EQ(Profile("Weather", "DisplayName"), "Weather");
  char next[16];
  ASSERT_EQ(real_.getInfo(ChannelFile().c_str(), 34, next, sizeof(next)), 0);
  EXPECT_STREQ(next, "2");

  // Both names are asked for in a different case than the guide writes them.
  const ComPtr<IService> weather = Service(services.get(), L"WEATHER");
  const ComPtr<IService> traffic = Service(services.get(), L"traffic");
  ASSERT_TRUE(weather && traffic);
  BOOL flag = 0;
  // The guide says nothing about background downloads for Weather, so this 1 was carried from the
  // file into the element. Traffic's foreground flag below comes from the guide, as the file had
  // no such channel.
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
  // The pass runs again over the same guide, but now both channels are listed, so there must be no
  // Chan002 and entry 34 stays at 2.
  EXPECT_EQ(services->ReloadServices(), S_OK);
  // Asked for anew, because the service taken earlier stays bound to its element of the document
  // before the reload.
  const ComPtr<IService> reloaded = Service(services.get(), L"Weather");
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->get_Hidden(&flag), S_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(Profile("ChannelList", "Chan002"), "(none)");
  ASSERT_EQ(real_.getInfo(ChannelFile().c_str(), 34, next, sizeof(next)), 0);
  EXPECT_STREQ(next, "2");

  // The put changes the element, and the commit carries it into the file: Weather's
  // BackgroundEnabled goes from 1 to 0.
  ASSERT_EQ(reloaded->put_BackgroundDownloadEnabled(FALSE), S_OK);
  EXPECT_EQ(services->CommitBackgroundServices(), S_OK);
  EXPECT_EQ(Stored("Weather", "BackgroundEnabled"), "0");
  EXPECT_EQ(Stored("Traffic", "BackgroundEnabled"), "0");
}

TEST_F(RealStoreTest, FreshInstallationLoadsAndKeepsTheUsersSettings) {
  // Empty, as the service manager creates it before the first load.
  ASSERT_TRUE(WriteFileText(ChannelFile(), ""));
  // Weather's ALWAYSUPDATE is "FALSE" here and the guide is not rewritten later, so a different
  // value after the reload can come only from the channel file.
  WriteGuide(
      "<SERVICE NAME=\"Traffic\" TARGET=\"tr\" SOURCE=\"http://bg/tr\"/>\n"
      "<SERVICE NAME=\"Weather\" TARGET=\"wx\" SOURCE=\"http://bg/wx\" "
      "ALWAYSUPDATE=\"FALSE\"/>\n");
  const ComPtr<IServices> services = CreateReal();
  ASSERT_TRUE(services);
  // No channel has been updated yet, so none has a "LastUpdate".
  ASSERT_EQ(Initialize(services.get()), S_OK);
  // The load must not make up an entry for a channel that was never updated: the store still
  // answers 12 for it.
  EXPECT_EQ(Stored("Weather", "LastUpdate"), "(12)");

  // What the user set since shows after the next load.
  ASSERT_EQ(real_.writeString("Weather", "AlwaysUpdate", "1", ChannelFile().c_str()), 0);
  // The guide is read again too, and its "FALSE" must not win over the 1 just stored.
  ASSERT_EQ(services->ReloadServices(), S_OK);
  const ComPtr<IService> weather = Service(services.get(), L"Weather");
  ASSERT_TRUE(weather);
  long always = 0;
  EXPECT_EQ(weather->get_AlwaysUpdate(&always), S_OK);
  EXPECT_EQ(always, 1);
  Bstr text;
  // An entry missing from the store is no error for the reader: the call succeeds and the text is
  // empty.
  EXPECT_EQ(weather->get_LastUpdate(text.put()), S_OK);
  EXPECT_EQ(Text(text), L"");
}

// Names that no ANSI code page carries whole ("Погода天", "Другая天") would both be stored as
// question marks, the second taken for the first. Each is a failed channel: nothing is written
// for it, the channels around it are stored, and the pass ends with a success code of its own.
TEST_F(RealStoreTest, AGuideChannelWithoutAnExactAnsiNameIsAFailedChannel) {
  // Starts at 0 to match a list without channels. Two of the five elements below can be stored, so
  // it must end at 2.
  ASSERT_EQ(real_.setInfo(ChannelFile().c_str(), 34, "0"), 0);
  // The order matters: channels that fail stand between good ones and at the end, so a pass that
  // stopped at the first failure would lose Traffic. Roads has a plain name and fails through its
  // DESCRIPTION alone.
  WriteGuide(
      "<SERVICE NAME=\"Weather\" FREQUENCY=\"12\" TARGET=\"wx\" SOURCE=\"http://bg/wx\"/>\n"
      "<SERVICE NAME=\"\xd0\x9f\xd0\xbe\xd0\xb3\xd0\xbe\xd0\xb4\xd0\xb0\xe5\xa4\xa9\" "
      "FREQUENCY=\"1\" TARGET=\"a\" SOURCE=\"http://bg/a\"/>\n"
      "<SERVICE NAME=\"Traffic\" FREQUENCY=\"6\" TARGET=\"tr\" SOURCE=\"http://bg/tr\"/>\n"
      "<SERVICE NAME=\"Roads\" FREQUENCY=\"6\" TARGET=\"rd\" SOURCE=\"http://bg/rd\" "
      "DESCRIPTION=\"\xce\x9a\xce\xb1\xce\xb9\xcf\x81\xcf\x8c\xcf\x82 \xe5\xa4\xa9\"/>\n"
      "<SERVICE NAME=\"\xd0\x94\xd1\x80\xd1\x83\xd0\xb3\xd0\xb0\xd1\x8f\xe5\xa4\xa9\" "
      "FREQUENCY=\"2\" TARGET=\"b\" SOURCE=\"http://bg/b\"/>\n");
  ComPtr<IServices> services = CreateReal();
  // S_OK is 0 and failure codes are negative, so "greater than" means a success code other than
  // S_OK.
  EXPECT_GT(Initialize(services.get()), S_OK) << "the last channel failed, which is no error";

  EXPECT_EQ(Profile("ChannelList", "Chan000"), "Weather");
  // Traffic is third in the guide but gets number 001: a failed channel uses up no number and
  // leaves no gap.
  EXPECT_EQ(Profile("ChannelList", "Chan001"), "Traffic");
  EXPECT_EQ(Profile("ChannelList", "Chan002"), "(none)");
  EXPECT_EQ(Profile("Roads", "Status"), "(none)") << "a description without an ANSI form too";
  char next[16];
  ASSERT_EQ(real_.getInfo(ChannelFile().c_str(), 34, next, sizeof(next)), 0);
  EXPECT_STREQ(next, "2");
  // A lossy conversion would leave question marks, so the whole file is searched rather than
  // single keys.
  EXPECT_EQ(FileBytes().find('?'), std::string::npos);

  // The elements stay in the collection, and committing skips what the store never had.
  long count = 0;
  EXPECT_EQ(services->Count(&count), S_OK);
  // Two stored channels and three failed ones.
  EXPECT_EQ(count, 5);
  EXPECT_EQ(services->CommitBackgroundServices(), S_OK);
  // Searched again, since the commit also writes under channel names.
  EXPECT_EQ(FileBytes().find('?'), std::string::npos);
  EXPECT_EQ(Stored("Traffic", "BackgroundEnabled"), "0");
}

// A guide that comes with a document type declaration (here an attribute default and an
// entity, which would put text into the tree that the file does not show) is refused whole.
TEST_F(RealStoreTest, AGuideWithADocumentTypeDeclarationIsRefusedAndTheStoreIsNotTouched) {
  // The guide below has a Weather element as well, so a load that went through would rewrite this
  // DisplayName. Unchanged bytes therefore show that no write took place.
  ASSERT_TRUE(WriteFileText(ChannelFile(),
                            "[ChannelList]\r\nChan000=Weather\r\n"
                            "[Weather]\r\nDisplayName=Forecasts\r\n"));
  // Written directly, because WriteGuide supplies the root element itself and a declaration has to
  // stand before the root.
  ASSERT_TRUE(WriteFileText(
      GuidePath(),
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE SERVICEGUIDE [\n"
      "  <!ATTLIST SERVICE DISPLAYNAME CDATA \"Injected\">\n"
      "  <!ENTITY src \"http://evil/wx\">\n"
      "]>\n"
      "<SERVICEGUIDE>\n"
      "<SERVICE NAME=\"Weather\" FREQUENCY=\"12\" TARGET=\"wx\" SOURCE=\"&src;\"/>\n"
      "<SERVICE NAME=\"Evil\" FREQUENCY=\"1\" TARGET=\"e\" SOURCE=\"http://evil/e\"/>\n"
      "</SERVICEGUIDE>\n"));
  const std::string before = FileBytes();
  ComPtr<IServices> services = CreateReal();
  EXPECT_EQ(Initialize(services.get()), E_FAIL);
  // Starts at -1, so the 0 below must have been written by Count.
  long count = -1;
  EXPECT_EQ(services->Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(FileBytes(), before);
}

// The same load runs twice from the same starting file, first with each call by itself and then
// with the real store's transactions. Grouping the writes may change how they are made, but
// neither the resulting file nor the answer.
TEST_F(RealStoreTest, ThePassInOneTransactionWritesWhatCallByCallWrites) {
  // Holds a comment line, a listed channel with old values and its attributes, so the load has
  // text to leave, to replace and to add to.
  const std::string before =
      "; kept as it is\r\n[ChannelList]\r\nChan000=Weather\r\n"
      "[Weather]\r\nFrequency=3\r\nLastUpdate=2024_01_02_03_04_05\r\nMessage=1\r\n"
      "[RLChannel|Info]\r\n34=1\r\n[Weather|Attributes]\r\n1=wx\r\n";
  // Covers a new channel with many attributes, the existing one with changed values (Frequency 3
  // becomes 12) and a new one with hardly any.
  WriteGuide(
      "<SERVICE NAME=\"Traffic\" FREQUENCY=\"6\" TARGET=\"tr\" SOURCE=\"http://bg/tr\" "
      "UPDATEDIR=\"up\" ACTIVE=\"TRUE\" HTMLPATH=\"DIR_PATH_CHANNEL\" "
      "HTMLDESCRIPTIONFILE=\"tr.htm\" MESSAGE=\"7\" UPLOADOBJ=\"u\"/>\n"
      "<SERVICE NAME=\"Weather\" FREQUENCY=\"12\" TARGET=\"wx\" SOURCE=\"http://bg/wx\" "
      "SOURCE_FG=\"https://fg/wx\" DISPLAYNAME=\"Forecasts\" MESSAGE=\"0\"/>\n"
      "<SERVICE NAME=\"Patch\" TARGET=\"p\" ALWAYSUPDATE=\"TRUE\"/>\n");
  // Wraps the real store, so both runs end in the same writing code and differ in the answers
  // about transactions.
  CallByCallStore callByCall(real_);
  std::string written[2];
  HRESULT results[2] = {};
  for (int run = 0; run < 2; ++run) {
    // Puts the file back before each run; otherwise the second would find the first run's channels
    // already there.
    ASSERT_TRUE(WriteFileText(ChannelFile(), before));
    ChannelStore& store = run == 0 ? static_cast<ChannelStore&>(callByCall) : real_;
    ComPtr<IServices> services;
    ASSERT_EQ(CServices::CreateWithDependencies({store, messages_}, nullptr, IID_IServices,
                                                services.put_void()),
              S_OK);
    const Bstr flavor = BstrFromAnsi(flavor_);
    const Bstr app = BstrFromAnsi(kAppPath);
    results[run] = services->Initialize(kVersion, flavor.get(), app.get());
    ASSERT_TRUE(SUCCEEDED(results[run])) << run;
    written[run] = ReadFileText(ChannelFile());
  }
  // Without this check, two runs that wrote nothing would compare equal and pass.
  EXPECT_NE(written[0], before);
  EXPECT_EQ(written[1], written[0]);
  EXPECT_EQ(results[1], results[0]);
}

}  // namespace
}  // namespace rlu::test
