// The service guide loader against a fake channel store: what a load writes into the store and
// what it shows in the services document.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "services/ServiceAttributes.h"
#include "services/ServiceGuideLoader.h"
#include "services/ServicesState.h"

namespace rlu::test {
namespace {

using Keys = std::map<std::string, std::string>;

// Writes a small service guide, runs the loader over it and checks two outcomes: the ordered
// writes the fake store recorded, and the attributes the loaded document then shows. A test seeds
// the store and writes the guide before it loads. Tests that go through Load share one store and
// one collection state, so what one load stored is what the next one finds. Tests whose cases must
// not see each other's channels build a store and a state per case, and need Prepare before
// LoadServices.
class LoaderTest : public ServicesFixture {
 protected:
  // What CServices::Initialize gives the loader.
  void Prepare(ServicesState& state) {
    state.m_version = kVersion;
    std::strcpy(state.m_flavor, flavor_.c_str());
    std::strcpy(state.m_appPath, kAppPath);
    state.m_paths.Init(kVersion, flavor_.c_str(), kAppPath);
    // The channel file's name is derived by m_paths, so the Init above has to come first.
    std::strcpy(state.m_channelFile, state.m_paths.GetChannelFile());
  }
  // Loads the guide afresh into the fixture's collection state.
  HRESULT Load() {
    // The state is set up only once per test, so a repeated Load keeps what the collection state
    // carries from one pass to the next.
    if (!prepared_) Prepare(state_);
    prepared_ = true;
    // The document of the previous load has to go first, so that a guide rewritten between two
    // loads is read again.
    state_.DropDocument();
    return LoadServices(state_, Dependencies());
  }
  // A channel the store knows already, with its keys.
  void Known(const std::string& channel, const Keys& keys = {}) {
    // Item 1 is where the loader keeps TARGET. Its presence makes the channel known, so the loader
    // takes the path for existing channels and does not create it. The text itself differs from
    // the guides' targets.
    store_.attributes[channel][1] = "target";
    for (const auto& [key, value] : keys) store_.sections[channel][key] = value;
  }
  // Gives readable markers when there is no document or no such service, so that a failed load
  // shows up as a mismatch in the expectation and not as a crash. An attribute that is missing
  // from an existing element reads "(null)" in the tests below.
  std::wstring Attribute(long index, const wchar_t* name) {
    if (!state_.Loaded()) return L"(not loaded)";
    const auto element = service::ElementAt(*state_.m_serviceList, index);
    return element ? Text(service::Attribute(*element, name)) : L"(no element)";
  }
  // Keeps the order of the writes and any repeats, so comparing the result with a list checks the
  // sequence as well as the set. Numbered attributes appear as "#" and their number, between the
  // named keys.
  std::vector<std::string> KeysWritten(const std::string& section) const {
    std::vector<std::string> keys;
    for (const auto& write : store_.WritesTo(section)) keys.push_back(write.key);
    return keys;
  }

  // Built on store_ itself. Tests that need an empty store assign a new one into store_, which
  // keeps the same object in place for this state.
  ServicesState state_{store_};
  bool prepared_ = false;
};

TEST_F(LoaderTest, NewChannelIsCreatedInTheStoreAndAppendedToTheChannelList) {
  WriteGuide(
      "<SERVICE NAME=\"Weather\" FREQUENCY=\"12\" TARGET=\"wx\" SOURCE=\"http://bg/\" "
      "UPDATEDIR=\"upd\" SOURCE_FG=\"http://fg/\" UPDATEDIR_FG=\"fgupd\" ACTIVE=\"TRUE\" "
      "HIDDEN=\"false\" ENABLEBACKGROUND=\"true\" ENABLEFOREGROUND=\"FALSE\" "
      "DESCRIPTION=\"Forecasts\" HOTINSTALL=\"TRUE\" DISPLAYNAME=\"The weather\" "
      "UPLOADOBJ=\"obj\" CUSTOM=\"kept\"/>");
  // Item 34 holds the number for the next channel list entry: 7 gives the key "Chan007", and the
  // item moves on to 8.
  store_.info[34] = "7";
  // A new channel has no last update yet, which is no failure.
  EXPECT_EQ(Load(), S_OK);

  // The target comes last of the first half: until it is stored the channel is still new.
  const std::vector<std::string> expectedOrder = {"Status",
                                                  "#2",
                                                  "UDDir",
                                                  "#3",
                                                  "#6",
                                                  "#7",
                                                  "#8",
                                                  "#11",
                                                  "#1",
                                                  "ActiveEnabled",
                                                  "HiddenEnabled",
                                                  "BackgroundEnabled",
                                                  "ForegroundEnabled",
                                                  "Description",
                                                  "HotInstall",
                                                  "AlwaysUpdate",
                                                  "DisplayName",
                                                  "UploadObj"};
  // The order matters because a creation may stop half way. "#1", the target, is what marks the
  // channel as known, so everything written before it is repeated by the next load if the store
  // fails there.
  EXPECT_EQ(KeysWritten("Weather"), expectedOrder);
  const Keys expectedKeys = {{"Status", "1"},
                             {"UDDir", "upd"},
                             {"ActiveEnabled", "1"},
                             {"HiddenEnabled", "0"},
                             {"BackgroundEnabled", "1"},
                             {"ForegroundEnabled", "0"},
                             {"Description", "Forecasts"},
                             {"HotInstall", "1"},
                             {"AlwaysUpdate", "0"},
                             {"DisplayName", "The weather"},
                             {"UploadObj", "obj"}};
  // Frequency, source and the foreground addresses are missing here although the guide names them:
  // creation stores the first two as numbered attributes only, and the named keys follow on the
  // next load.
  EXPECT_EQ(store_.sections["Weather"], expectedKeys);
  // Items 1, 2 and 3 come from TARGET, SOURCE and FREQUENCY. The guide has nothing for 6, 7, 8 and
  // 11, which a new channel receives as fixed values.
  const std::map<int, std::string> expectedAttributes = {
      {1, "wx"}, {2, "http://bg/"}, {3, "12"}, {6, "5"}, {7, "2"}, {8, "3"}, {11, "0"}};
  EXPECT_EQ(store_.attributes["Weather"], expectedAttributes);
  EXPECT_EQ(store_.sections["ChannelList"], (Keys{{"Chan007", "Weather"}}));
  EXPECT_EQ(store_.info[34], "8");
  for (const std::string& file : store_.files) EXPECT_EQ(file, ChannelFile());

  EXPECT_EQ(Attribute(0, L"ACTIVE"), L"TRUE");
  // The guide spells this flag "false". The document shows the stored "0" turned back into text,
  // hence the capitals.
  EXPECT_EQ(Attribute(0, L"HIDDEN"), L"FALSE");
  EXPECT_EQ(Attribute(0, L"BACKGROUNDENABLED"), L"TRUE");
  EXPECT_EQ(Attribute(0, L"FOREGROUNDENABLED"), L"FALSE");
  EXPECT_EQ(Attribute(0, L"DESCRIPTION"), L"Forecasts");
  EXPECT_EQ(Attribute(0, L"HTMLPATH"), L"NOTSET");
  EXPECT_EQ(Attribute(0, L"LASTUPDATE"), L"");
  EXPECT_EQ(Attribute(0, L"ALWAYSUPDATE"), L"FALSE");
  EXPECT_EQ(Attribute(0, L"DISPLAYNAME"), L"The weather");
  // An attribute the loader has no key for passes through to the document untouched.
  EXPECT_EQ(Attribute(0, L"CUSTOM"), L"kept");
  // The guide file itself is only read.
  EXPECT_NE(ReadFileText(GuidePath()).find("ENABLEBACKGROUND=\"true\""), std::string::npos);
}

// Item 34 is text, but it is read as a 16-bit signed number and written back as one. For example
// 65543 is 65536 + 7, so it reads as 7, gives "Chan007" and leaves "8", while 32767 is followed by
// -32768. The number in the key is padded to three characters including the sign, so -1 becomes
// "Chan-01". Without a number in the item nothing is appended and the item stays empty.
TEST_F(LoaderTest, ChannelListIsNumberedWithSixteenBitSignedNumbers) {
  WriteGuide("<SERVICE NAME=\"Weather\" TARGET=\"wx\"/>");
  struct Case {
    const char* stored;
    const char* key;  // null: nothing appended
    const char* next;
    size_t looked;  // list positions read to see whether the new channel is listed already
  };
  const Case cases[] = {
      {"0", "Chan000", "1", 0},
      {"7", "Chan007", "8", 7},
      {"999", "Chan999", "1000", 999},
      {"1000", "Chan1000", "1001", 1000},
      {"32767", "Chan32767", "-32768", 32767},
      {"65543", "Chan007", "8", 7},
      // The key is the signed reading too, not only the next number; a number that has wrapped
      // round has handed out every position from 0 up and from the lowest up to it.
      {"65535", "Chan-01", "0", 65535},
      {"-2", "Chan-02", "-1", 65534},
      {" +12", "Chan012", "13", 12},
      {"", nullptr, "", 0},
  };
  for (const Case& c : cases) {
    // Each case needs a store of its own: a channel listed by an earlier case would be known in
    // the next and would not be appended.
    FakeChannelStore store;
    store.info[34] = c.stored;
    ServicesState state(store);
    Prepare(state);
    LoadServices(state, {store, messages_});
    const Keys expected = c.key ? Keys{{c.key, "Weather"}} : Keys{};
    EXPECT_EQ(store.sections["ChannelList"], expected) << "item 34 = '" << c.stored << "'";
    EXPECT_EQ(store.info[34], c.next) << "item 34 = '" << c.stored << "'";
    size_t looked = 0;
    // The comparison adds 1 for each read of the channel list and 0 for others. For 65535, read as
    // -1, the positions are 0 to 32767 and -32768 to -2, which makes 32768 + 32767 = 65535 reads.
    for (const std::string& read : store.reads) looked += read.starts_with("ChannelList/");
    EXPECT_EQ(looked, c.looked) << "item 34 = '" << c.stored << "'";
  }
}

// Three loads of one guide reach a steady state: the first creates the channels, the second adds
// the keys that creation left out, the third writes nothing. A fourth load with one changed value
// then writes that value alone.
TEST_F(LoaderTest, LoadingAgainAppendsNothingAndRewritesOnlyWhatChanged) {
  WriteGuide(
      "<SERVICE NAME=\"Weather\" FREQUENCY=\"12\" TARGET=\"wx\" SOURCE=\"http://bg/\" "
      "UPDATEDIR=\"upd\" SOURCE_FG=\"http://fg/\" UPDATEDIR_FG=\"fgupd\" MESSAGE=\"1\" "
      "UPLOADOBJ=\"obj\" DISPLAYNAME=\"The weather\"/>\n"
      "<SERVICE NAME=\"Patch\" TARGET=\"pt\" ALWAYSUPDATE=\"TRUE\"/>\n");
  store_.info[34] = "0";
  Load();
  // The known channel's own keys, which creating it did not write, arrive on the next load.
  const auto before = store_.sections;
  store_.writes.clear();
  Load();
  // A write is a rewrite if its key was in the same section after the first load. Numbered
  // attributes are not part of that copy; the exact key lists below cover them for both channels.
  for (const auto& write : store_.writes) {
    EXPECT_FALSE(before.count(write.section) && before.at(write.section).count(write.key))
        << write.section << " " << write.key << " rewritten";
  }
  EXPECT_EQ(KeysWritten("Weather"),
            (std::vector<std::string>{"Frequency", "SourceURL", "SourceURL_FG", "UDDir_FG"}));
  // No SOURCE and nothing stored: there is nothing to write.
  EXPECT_EQ(KeysWritten("Patch"), (std::vector<std::string>{"Frequency", "DisplayName"}));
  EXPECT_EQ(store_.sections["Patch"]["DisplayName"], "Patch");
  EXPECT_EQ(store_.sections["ChannelList"], (Keys{{"Chan000", "Weather"}, {"Chan001", "Patch"}}));
  EXPECT_EQ(store_.info[34], "2");

  store_.writes.clear();
  Load();
  // This covers every section, the channel list included: a start with an unchanged guide leaves
  // the file alone.
  EXPECT_TRUE(store_.writes.empty());

  // Only FREQUENCY differs for Weather, 24 in place of 12, so a single key may be written.
  WriteGuide(
      "<SERVICE NAME=\"Weather\" FREQUENCY=\"24\" TARGET=\"wx\" SOURCE=\"http://bg/\" "
      "UPDATEDIR=\"upd\" SOURCE_FG=\"http://fg/\" UPDATEDIR_FG=\"fgupd\" MESSAGE=\"1\" "
      "UPLOADOBJ=\"obj\" DISPLAYNAME=\"The weather\"/>\n");
  Load();
  EXPECT_EQ(KeysWritten("Weather"), (std::vector<std::string>{"Frequency"}));
  EXPECT_EQ(store_.sections["Weather"]["Frequency"], "24");
}

// With no target, or an empty one, the target cannot tell a known channel from a new one, so the
// loader has to look for the name in the channel list. If it did not, each start would create the
// channel again, add another list entry and set the user's flags back to the guide's values.
TEST_F(LoaderTest, ChannelWithoutTargetIsKnownByItsListEntry) {
  struct Case {
    const char* service;
    Keys list;  // the channel list before the first load
    const char* next;
  };
  const Keys repeated = {{"Chan000", "Other"}, {"Chan001", "Weather"}, {"Chan002", "Weather"}};
  const Case cases[] = {
      {"<SERVICE NAME=\"Weather\" ACTIVE=\"TRUE\"/>", {}, "0"},
      {"<SERVICE NAME=\"Weather\" TARGET=\"\" ACTIVE=\"TRUE\"/>", {}, "0"},
      // A file in which earlier loads listed the channel again and again gains no more entries.
      {"<SERVICE NAME=\"Weather\" ACTIVE=\"TRUE\"/>", repeated, "3"},
  };
  for (const Case& c : cases) {
    FakeChannelStore store;
    store.info[34] = c.next;
    // An existing list comes with the channel's flag, as earlier loads would have left them. An
    // empty list stands for a first start.
    if (!c.list.empty()) {
      store.sections["ChannelList"] = c.list;
      store.sections["Weather"] = {{"ActiveEnabled", "1"}};
    }
    ServicesState state(store);
    Prepare(state);
    WriteGuide(c.service);
    for (int load = 0; load < 3; ++load) {
      state.DropDocument();
      LoadServices(state, {store, messages_});
      // The user turns the channel off after the first start; the next starts keep that.
      if (load == 0) store.sections["Weather"]["ActiveEnabled"] = "0";
    }
    // A first start lists the channel once, as "Chan000", and moves the next number to 1, however
    // many loads follow. The list with repeated entries stays as it was: the repeats are not
    // removed, and the number stays at 3.
    const Keys expected = c.list.empty() ? Keys{{"Chan000", "Weather"}} : c.list;
    EXPECT_EQ(store.sections["ChannelList"], expected) << c.service;
    EXPECT_EQ(store.info[34], c.list.empty() ? "1" : c.next) << c.service;
    // The guide says ACTIVE="TRUE" throughout, so a "1" here would mean that a later load had
    // created the channel anew over the user's choice.
    EXPECT_EQ(store.sections["Weather"]["ActiveEnabled"], "0") << c.service;
    ASSERT_TRUE(state.Loaded());
    const auto element = service::ElementAt(*state.m_serviceList, 0);
    EXPECT_EQ(Text(service::Attribute(*element, L"ACTIVE")), L"FALSE") << c.service;
  }
}

// Creation writes the target after the status, source and directory, and lists the channel only
// when it gets that far. A failure before the target therefore leaves no trace that would make the
// next load take the half-made channel for a known one.
TEST_F(LoaderTest, ACreationTheStoreStoppedIsMadeWholeAtTheNextLoad) {
  WriteGuide(
      "<SERVICE NAME=\"Weather\" TARGET=\"wx\" UPDATEDIR=\"upd\" HIDDEN=\"FALSE\" "
      "ENABLEBACKGROUND=\"TRUE\"/>");
  store_.info[34] = "0";
  // "UDDir" is the third write of a creation, well before "#1". The store's code 6 comes back from
  // Load unchanged.
  store_.failingWrites["Weather/UDDir"] = 6;
  EXPECT_EQ(Load(), 6);
  EXPECT_EQ(store_.attributes["Weather"].count(1), 0u) << "not yet a channel the store knows";
  EXPECT_EQ(store_.sections["ChannelList"], Keys{});

  store_.failingWrites.clear();
  EXPECT_EQ(Load(), S_OK);
  EXPECT_EQ(store_.attributes["Weather"][1], "wx");
  EXPECT_EQ(store_.sections["ChannelList"], (Keys{{"Chan000", "Weather"}}));
  EXPECT_EQ(store_.Value("Weather", "BackgroundEnabled"), "1");
  EXPECT_EQ(store_.Value("Weather", "HiddenEnabled"), "0");
  // The failed attempt used up no number: the second load still found 0, listed "Chan000" and
  // moved on to 1.
  EXPECT_EQ(store_.info[34], "1");
}

// Flags missing from the store take the guide's value in the document. Where the guide is silent
// too, as for the foreground flag and ALWAYSUPDATE, they show FALSE.
TEST_F(LoaderTest, UnrecordedFlagsShowTheGuidesValues) {
  // A channel the store knows whose flags were never written, as an interrupted creation of an
  // older loader left it.
  Known("Weather", {{"Status", "1"}});
  WriteGuide(
      "<SERVICE NAME=\"Weather\" TARGET=\"wx\" HIDDEN=\"FALSE\" ACTIVE=\"TRUE\" "
      "ENABLEBACKGROUND=\"TRUE\"/>");
  ASSERT_EQ(Load(), S_OK);
  EXPECT_EQ(Attribute(0, L"HIDDEN"), L"FALSE");
  EXPECT_EQ(Attribute(0, L"ACTIVE"), L"TRUE");
  EXPECT_EQ(Attribute(0, L"BACKGROUNDENABLED"), L"TRUE");
  EXPECT_EQ(Attribute(0, L"FOREGROUNDENABLED"), L"FALSE");
  EXPECT_EQ(Attribute(0, L"ALWAYSUPDATE"), L"FALSE");
}

// The rule applies when the variable is set to anything but exactly "NA": "na" and an empty value
// count as a provider. Channel names are compared with their case, so "epatch" keeps its flag
// while "EPatch" loses it. Other channels, such as Weather, are left alone.
TEST_F(LoaderTest, HostingProviderTurnsAlwaysUpdateOffForThePatchChannels) {
  struct Case {
    std::optional<std::string> provider;
    const char* channel;
    bool known;
    const char* stored;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {std::nullopt, "EPatch", false, "1", L"TRUE"}, {"NA", "EPatch", false, "1", L"TRUE"},
      {"Acme", "EPatch", false, "0", L"FALSE"},      {"Acme", "epatch", false, "1", L"TRUE"},
      {"na", "Patch", false, "0", L"FALSE"},         {"Acme", "SPatch", true, "0", L"FALSE"},
      {"NA", "FPatch", true, "1", L"TRUE"},          {"Acme", "Weather", true, "1", L"TRUE"},
      {"", "EPatch", false, "0", L"FALSE"},  // set, though empty
  };
  for (const Case& c : cases) {
    const ScopedEnvironment environment("HOSTING_PROVIDER_NAME", c.provider);
    FakeChannelStore store;
    // A known channel starts with the flag stored as "1", so the rule has to overwrite a stored
    // value and not just choose the first one.
    if (c.known) {
      store.attributes[c.channel][1] = "target";
      store.sections[c.channel]["AlwaysUpdate"] = "1";
    }
    store.sections[c.channel]["LastUpdate"] = "never";
    ServicesState state(store);
    Prepare(state);
    WriteGuide(std::string("<SERVICE NAME=\"") + c.channel +
               "\" TARGET=\"t\" ALWAYSUPDATE=\"TRUE\"/>");
    LoadServices(state, {store, messages_});
    const std::string what = c.provider.value_or("(unset)") + " " + c.channel;
    EXPECT_EQ(store.sections[c.channel]["AlwaysUpdate"], c.stored) << what;
    ASSERT_TRUE(state.Loaded()) << what;
    const auto element = service::ElementAt(*state.m_serviceList, 0);
    EXPECT_EQ(Text(service::Attribute(*element, L"ALWAYSUPDATE")), c.shown) << what;
  }
}

// The same five empty attributes are given to a new channel and then to a known one, because the
// two paths treat an empty value differently.
TEST_F(LoaderTest, EmptyGuideAttributesAreWrittenOnlyWhereBeingPresentIsEnough) {
  const char* const attributes =
      "UPDATEDIR=\"\" SOURCE_FG=\"\" UPLOADOBJ=\"\" DISPLAYNAME=\"\" HTMLPATH=\"\"";
  // A new channel takes a present directory and upload object, even empty ones.
  WriteGuide(std::string("<SERVICE NAME=\"W\" TARGET=\"\" ") + attributes + "/>");
  Load();
  const std::vector<std::string> created = KeysWritten("W");
  // The first half (status, attributes and directory) is the new-channel test's business.
  ASSERT_GE(created.size(), 9u);
  // The nine writes skipped are "Status", "#2", "UDDir", "#3", "#6", "#7", "#8", "#11" and "#1".
  // In the rest "UploadObj" is present though empty, while an empty DISPLAYNAME or HTMLPATH writes
  // no key.
  EXPECT_EQ(std::vector<std::string>(created.begin() + 9, created.end()),
            (std::vector<std::string>{"ActiveEnabled", "HiddenEnabled", "BackgroundEnabled",
                                      "ForegroundEnabled", "Description", "HotInstall",
                                      "AlwaysUpdate", "UploadObj"}));
  // The value is optional, so this tells a key stored empty from a key that is not there.
  EXPECT_EQ(store_.Value("W", "UDDir"), "");
  EXPECT_EQ(store_.Value("W", "UploadObj"), "");

  // A known channel keeps its directories unless the guide names new ones.
  store_ = FakeChannelStore();
  Known("W", {{"UDDir", "old"},
              {"SourceURL_FG", "old"},
              {"UDDir_FG", "old"},
              {"UploadObj", "old"},
              {"LastUpdate", "never"}});
  WriteGuide(std::string("<SERVICE NAME=\"W\" TARGET=\"t\" ") + attributes + "/>");
  EXPECT_EQ(Load(), S_OK);
  // An empty DISPLAYNAME gives way to the service's name, whereas an empty UPLOADOBJ replaces the
  // old object. The two directories and the foreground source are not written.
  EXPECT_EQ(KeysWritten("W"), (std::vector<std::string>{"Frequency", "DisplayName", "UploadObj"}));
  EXPECT_EQ(store_.Value("W", "UDDir"), "old");
  EXPECT_EQ(store_.Value("W", "SourceURL_FG"), "old");
  EXPECT_EQ(store_.Value("W", "DisplayName"), "W");
  EXPECT_EQ(store_.Value("W", "UploadObj"), "");
}

// The stored code picks the base of the file name: "1" the channel's own folder under the data
// path, "0" the RLUpdate folder under the application path, "2" none, so the name is used as it
// stands. Unknown words count as "2". Without HTMLPATH no code is stored, the name is again left
// as it is and the document shows NOTSET. The document keeps the guide's own spelling of the word.
TEST_F(LoaderTest, HtmlPathCodeTellsHowTheDescriptionIsFound) {
  struct Case {
    const char* attributes;
    std::optional<std::string> code;
    std::wstring file;
    const wchar_t* kind;
  };
  const std::string data = data_.path();
  // Widens the path character by character, which is right only for plain ASCII. The path ends
  // with its separator, since "Components" is appended directly.
  const std::wstring dataWide(data.begin(), data.end());
  const Case cases[] = {
      {"HTMLPATH=\"DIR_PATH_CHANNEL\" HTMLDESCRIPTIONFILE=\"info.htm\"", "1",
       dataWide + L"Components\\DownloadRL20\\Weather\\info.htm", L"DIR_PATH_CHANNEL"},
      {"HTMLPATH=\"dir_path_channel_0\" HTMLDESCRIPTIONFILE=\"info.htm\"", "0",
       L"C:\\Program Files\\Ravenledge\\Components\\RLUpdate\\info.htm", L"dir_path_channel_0"},
      {"HTMLPATH=\"DIR_PATH_FULL\" HTMLDESCRIPTIONFILE=\"http://x/i.htm\"", "2", L"http://x/i.htm",
       L"DIR_PATH_FULL"},
      {"HTMLPATH=\"anything\" HTMLDESCRIPTIONFILE=\"D:\\i.htm\"", "2", L"D:\\i.htm", L"anything"},
      {"HTMLDESCRIPTIONFILE=\"info.htm\"", std::nullopt, L"info.htm", L"NOTSET"},
  };
  for (const Case& c : cases) {
    store_.sections.clear();
    WriteGuide(std::string("<SERVICE NAME=\"Weather\" TARGET=\"\" ") + c.attributes + "/>");
    Load();
    EXPECT_EQ(store_.Value("Weather", "HTMLPath"), c.code) << c.attributes;
    EXPECT_EQ(Attribute(0, L"HTMLDESCRIPTIONFILE"), c.file) << c.attributes;
    EXPECT_EQ(Attribute(0, L"HTMLPATH"), c.kind) << c.attributes;
  }
}

// The words TRUE and true are stored as "1", and a level such as 3 is stored as it is and shown as
// TRUE. For "7" and for an empty text the loader makes a write that carries no value, and the
// document keeps the guide's text. A guide without MESSAGE causes no write at all.
TEST_F(LoaderTest, MessageLevelIsStoredAndShownAsAFlag) {
  struct Case {
    const char* attribute;  // null: no MESSAGE
    bool written;
    std::optional<std::string> stored;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {"TRUE", true, "1", L"TRUE"},
      {"true", true, "1", L"TRUE"},
      {"0", true, "0", L"FALSE"},
      {"3", true, "3", L"TRUE"},
      {"7", true, std::nullopt, L"7"},
      {"", true, std::nullopt, L""},
      {nullptr, false, std::nullopt, L"(null)"},
  };
  for (const Case& c : cases) {
    store_.sections.clear();
    store_.writes.clear();
    store_.sections["Weather"]["LastUpdate"] = "never";
    const std::string message = c.attribute ? std::string(" MESSAGE=\"") + c.attribute + "\"" : "";
    WriteGuide("<SERVICE NAME=\"Weather\" TARGET=\"\"" + message + "/>");
    Load();
    const std::string what = c.attribute ? c.attribute : "(none)";
    bool written = false;
    // The value is compared only when there is a write to "Message", so the flag is needed to
    // notice a write that is missing or one too many.
    for (const auto& write : store_.WritesTo("Weather")) {
      if (write.key != "Message") continue;
      written = true;
      EXPECT_EQ(write.value, c.stored) << what;
    }
    EXPECT_EQ(written, c.written) << what;
    EXPECT_EQ(Attribute(0, L"MESSAGE"), c.shown) << what;
  }
}

// Only a stored "2" makes the loader create the message component and ask for its entries. The
// channel is then hidden although "HiddenEnabled" is "0", unless the component reports two
// entries. A component that cannot be created hides it too.
TEST_F(LoaderTest, StoredMessageTwoHidesTheChannelUnlessTheComponentHasASecondEntry) {
  struct Case {
    const char* message;
    bool creatable;
    long entries;
    int created;
    const wchar_t* hidden;
  };
  const Case cases[] = {
      {"2", true, 1, 1, L"TRUE"},  {"2", true, 2, 1, L"FALSE"}, {"2", false, 2, 0, L"TRUE"},
      {"1", true, 1, 0, L"FALSE"}, {"", true, 1, 0, L"FALSE"},
  };
  for (const Case& c : cases) {
    messages_.creatable = c.creatable;
    messages_.entries = c.entries;
    messages_.created = 0;
    // The guide has no MESSAGE, so the stored value decides. Setting all three keys for each case
    // also undoes what the previous case left.
    Known("Weather", {{"Message", c.message}, {"HiddenEnabled", "0"}, {"LastUpdate", "never"}});
    WriteGuide("<SERVICE NAME=\"Weather\" TARGET=\"wx\"/>");
    EXPECT_EQ(Load(), S_OK);
    const std::string what = std::string(c.message) + " with " + std::to_string(c.entries);
    EXPECT_EQ(Attribute(0, L"HIDDEN"), c.hidden) << what;
    EXPECT_EQ(messages_.created, c.created) << what;
    // The load must have let go of the component it created by the time it returns.
    EXPECT_EQ(messages_.alive, 0) << what;
  }
  EXPECT_EQ(messages_.version, kVersion);
  EXPECT_EQ(messages_.appPath, L"C:\\Program Files\\Ravenledge\\");
  EXPECT_EQ(messages_.flavor, std::wstring(flavor_.begin(), flavor_.end()));
}

// A positive code ends the work on one channel and the pass goes on. Its answer is that of the
// last channel, so a failing Patch is forgotten once B succeeds, while a failing B is returned as
// 6. A negative code ends the whole pass and leaves no document.
TEST_F(LoaderTest, StoreFailureEndsOnlyThatChannelUnlessItIsNegative) {
  struct Case {
    const char* failing;
    int code;
    HRESULT expected;
    bool loaded;
  };
  const Case cases[] = {
      {"Patch", 6, S_OK, true},
      {"B", 6, 6, true},  // the pass answers for its last channel
      {"Patch", -1, -1, false},
  };
  // A failed channel still takes part in the patch rule and in the probe URLs.
  const ScopedEnvironment environment("HOSTING_PROVIDER_NAME", "Acme");
  WriteGuide(
      "<SERVICE NAME=\"Patch\" TARGET=\"a\" ALWAYSUPDATE=\"TRUE\" SOURCE_FG=\"http://a/\"/>"
      "<SERVICE NAME=\"B\" TARGET=\"b\" SOURCE_FG=\"https://b/\"/>");
  for (const Case& c : cases) {
    store_ = FakeChannelStore();
    Known("Patch", {{"ActiveEnabled", "1"}, {"LastUpdate", "never"}});
    Known("B", {{"ActiveEnabled", "1"}, {"LastUpdate", "never"}});
    // Keyed by section, so the whole channel fails and not one key of it.
    store_.failing[c.failing] = c.code;
    const std::string what = std::string(c.failing) + " " + std::to_string(c.code);
    EXPECT_EQ(Load(), c.expected) << what;
    EXPECT_EQ(state_.Loaded(), c.loaded) << what;
    if (!c.loaded) {
      EXPECT_TRUE(store_.WritesTo("B").empty()) << what;
      // The probe URLs stay as the pass left them; only the next pass drops them.
      EXPECT_EQ(Text(state_.m_httpProbeUrl), L"http://a/") << what;
      continue;
    }
    EXPECT_EQ(state_.m_serviceList->get_length(), 2u) << what;
    // The index of the channel that got through: 1, which is B, when Patch fails, otherwise 0.
    const long working = std::string(c.failing) == "Patch" ? 1 : 0;
    EXPECT_EQ(Attribute(working, L"ACTIVE"), L"TRUE") << what;
    // The guide names no ACTIVE, so the attribute can only come from the stored flag. A channel
    // that failed never reached that read.
    EXPECT_EQ(Attribute(1 - working, L"ACTIVE"), L"(null)") << what;
    // Read back from the store when Patch got through; the rule's own text when it failed.
    EXPECT_EQ(Attribute(0, L"ALWAYSUPDATE"), working == 0 ? L"FALSE" : L"false") << what;
    // Patch has the http source and B the https one, so both addresses are there only if the
    // failed channel was counted too.
    EXPECT_EQ(Text(state_.m_httpProbeUrl), L"http://a/") << what;
    EXPECT_EQ(Text(state_.m_httpsProbeUrl), L"https://b/") << what;
  }
}

// The store and the guide disagree on purpose: "1" against "false" in small letters. A shown TRUE
// therefore comes from the store and "false" from the guide. The last update is read before the
// always-update flag, the display name and the message, so a failure there leaves all three as the
// guide had them.
TEST_F(LoaderTest, NeverUpdatedChannelShowsItsStoredSettings) {
  struct Case {
    int lastUpdateRead;  // 0: "LastUpdate" is stored
    HRESULT expected;
    const wchar_t* lastUpdate;
    const wchar_t* alwaysUpdate;
    const wchar_t* displayName;
    const wchar_t* message;
  };
  const Case cases[] = {
      {0, S_OK, L"2024_01_02_03_04_05", L"TRUE", L"Weather", L"TRUE"},
      // Nothing recorded yet: the channel has never been updated.
      {ChannelStore::kNotFound, S_OK, L"", L"TRUE", L"Weather", L"TRUE"},
      // A real store failure still ends the channel's read-back there: the guide's text stays.
      {6, 6, L"(null)", L"false", L"(null)", L"(null)"},
  };
  for (const Case& c : cases) {
    store_ = FakeChannelStore();
    Known("Weather", {{"AlwaysUpdate", "1"}, {"Message", "1"}});
    if (c.lastUpdateRead == 0) store_.sections["Weather"]["LastUpdate"] = "2024_01_02_03_04_05";
    if (c.lastUpdateRead > 0) store_.failingReads["Weather/LastUpdate"] = c.lastUpdateRead;
    WriteGuide("<SERVICE NAME=\"Weather\" TARGET=\"t\" ALWAYSUPDATE=\"false\"/>");
    const std::string what = std::to_string(c.lastUpdateRead);
    EXPECT_EQ(Load(), c.expected) << what;
    EXPECT_EQ(Attribute(0, L"LASTUPDATE"), c.lastUpdate) << what;
    EXPECT_EQ(Attribute(0, L"ALWAYSUPDATE"), c.alwaysUpdate) << what;
    EXPECT_EQ(Attribute(0, L"DISPLAYNAME"), c.displayName) << what;
    EXPECT_EQ(Attribute(0, L"MESSAGE"), c.message) << what;
  }
}

// A value read for one flag must not carry over to the next, so set, empty, missing and unreadable
// keys are mixed within each channel.
TEST_F(LoaderTest, EachStoredBooleanIsReadByItself) {
  Known("A", {{"HiddenEnabled", "1"},
              {"ActiveEnabled", ""},
              {"BackgroundEnabled", ""},
              {"ForegroundEnabled", "1"},
              {"AlwaysUpdate", ""},
              {"LastUpdate", "never"}});
  // B has no "ActiveEnabled", "BackgroundEnabled" or "AlwaysUpdate" at all, and its store cannot
  // read "ForegroundEnabled".
  Known("B", {{"HiddenEnabled", ""}, {"LastUpdate", "never"}});
  store_.failingReads["B/ForegroundEnabled"] = 6;
  WriteGuide(
      "<SERVICE NAME=\"A\" TARGET=\"a\" ACTIVE=\"TRUE\"/>"
      "<SERVICE NAME=\"B\" TARGET=\"b\" HIDDEN=\"TRUE\" ACTIVE=\"TRUE\" ALWAYSUPDATE=\"TRUE\"/>");
  // The unreadable "ForegroundEnabled" of B does not fail the load, unlike an unreadable
  // "LastUpdate", whose code the pass returns.
  ASSERT_EQ(Load(), S_OK);
  struct Case {
    long service;
    const wchar_t* attribute;
    const wchar_t* shown;
  };
  const Case cases[] = {
      // An empty value is no flag set, whatever was read before it or the guide says.
      {0, L"HIDDEN", L"TRUE"},
      {0, L"ACTIVE", L"FALSE"},
      {0, L"BACKGROUNDENABLED", L"FALSE"},
      {0, L"FOREGROUNDENABLED", L"TRUE"},
      {0, L"ALWAYSUPDATE", L"FALSE"},
      {1, L"HIDDEN", L"FALSE"},
      // A key the store does not have shows the guide's value; "AlwaysUpdate" reads false then.
      {1, L"ACTIVE", L"TRUE"},
      {1, L"BACKGROUNDENABLED", L"FALSE"},
      {1, L"ALWAYSUPDATE", L"FALSE"},
      // A store that cannot answer shows the flag set, as it always has.
      {1, L"FOREGROUNDENABLED", L"TRUE"},
      {1, L"DESCRIPTION", L"B"},
      {1, L"DISPLAYNAME", L"B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Attribute(c.service, c.attribute), c.shown) << c.service << " " << c.attribute;
  }
}

TEST_F(LoaderTest, ThePassWritesInATransactionWhoseFailedEndFailsIt) {
  WriteGuide(
      "<SERVICE NAME=\"Weather\" TARGET=\"wx\" FREQUENCY=\"12\"/>\n"
      "<SERVICE NAME=\"Traffic\" TARGET=\"tr\"/>\n");
  store_.transactions = true;
  for (const int endResult : {0, 6}) {
    // Without this the "Frequency" stored by the first, successful run would still be there when
    // the second run checks that it is absent.
    store_.sections.clear();
    Known("Weather", {{"LastUpdate", "2024_01_02_03_04_05"}});
    Known("Traffic", {{"LastUpdate", "2024_01_02_03_04_05"}});
    store_.writes.clear();
    store_.endResult = endResult;
    // A failed end leaves the file as it was: the pass fails, never with the store's positive
    // number that would read as success, and the collection is left empty.
    EXPECT_EQ(Load(), endResult == 0 ? S_OK : static_cast<HRESULT>(0x80040006)) << endResult;
    EXPECT_EQ(state_.Loaded(), endResult == 0);
    EXPECT_EQ(store_.Value("Weather", "Frequency").has_value(), endResult == 0);
    // The first and last entries are read next, and the two must be different ones.
    ASSERT_GE(store_.writes.size(), 2u);
    EXPECT_EQ(store_.writes.front().key, "begin");
    EXPECT_EQ(store_.writes.back().key, "commit");
    // No begin or commit may stand between the first and the last, so both channels were written
    // in one transaction.
    for (size_t i = 1; i + 1 < store_.writes.size(); ++i) {
      EXPECT_NE(store_.writes[i].section, "(transaction)") << i;
    }
  }
}

// The comparison respects case, and a missing key differs from an empty one: "" over nothing is
// written, "" over "" is not. A null value removes a stored key and does nothing when there is
// none.
TEST_F(LoaderTest, WriteIfChangedWritesOnlyADifferentValue) {
  struct Case {
    std::optional<std::string> stored;
    const char* value;
    bool written;
  };
  // Longer than a path buffer: an unchanged long source must not be rewritten at every load.
  const std::string longValue(1000, 'x');
  const Case cases[] = {
      {"a", "a", false},         {"a", "A", true},
      {"a", nullptr, true},      {std::nullopt, nullptr, false},
      {std::nullopt, "a", true}, {"", "", false},
      {std::nullopt, "", true},  {longValue, longValue.c_str(), false},
  };
  for (const Case& c : cases) {
    FakeChannelStore store;
    if (c.stored) store.sections["W"]["K"] = *c.stored;
    const std::string what = c.stored.value_or("(none)") + " <- " + (c.value ? c.value : "(null)");
    // The answer is 0 whether or not a write was needed, so the caller cannot tell the two apart
    // by it.
    EXPECT_EQ(WriteIfChanged(store, "f", "W", "K", c.value), 0) << what;
    EXPECT_EQ(store.writes.size(), c.written ? 1u : 0u) << what;
    EXPECT_EQ(store.Value("W", "K"), c.value ? std::optional<std::string>(c.value) : std::nullopt)
        << what;
  }
  FakeChannelStore refusing;
  refusing.failing["W"] = 6;
  // When the write is needed and the store refuses it, its code is handed back as it is.
  EXPECT_EQ(WriteIfChanged(refusing, "f", "W", "K", "a"), 6);
}

}  // namespace
}  // namespace rlu::test
