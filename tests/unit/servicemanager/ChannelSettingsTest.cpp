// The channel queries and settings, over the fake channel store.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "ServiceManagerFixture.h"

namespace rlu::test {
namespace {

using ChannelSettingsTest = ServiceManagerFixture;

const Bstr kWeather(L"Weather");

// The cases fix an order of precedence. A test code wins outright; next comes the message
// component, if the stored message level calls for it and it supplies a code; last comes the
// stored error. For example, error 12 with level 1 gives current code 3, or first code 7 when the
// current code is 0.
TEST_F(ChannelSettingsTest, ErrorCombinesTheStoredCodesWithTheMessageComponent) {
  struct Case {
    const char* name;
    // An absent optional means the key is missing, while an empty string means that it is stored
    // without text. Both must lead to the same result as no value.
    std::optional<std::string> errorTest, error, message;
    long firstCode, currentCode, hiddenCode;
    bool component;
    int expected;
  };
  const Case cases[] = {
      {"test code wins", "5", "407", std::nullopt, 0, 0, 0, true, 5},
      {"stored code", std::nullopt, "407", std::nullopt, 0, 0, 0, true, 407},
      {"cleared code", std::nullopt, "-1", std::nullopt, 0, 0, 0, true, 0},
      {"empty values", "", "", "", 0, 3, 0, true, 0},
      {"first entry", std::nullopt, "12", "1", 7, 0, 0, true, 7},
      {"current entry", std::nullopt, "12", "1", 7, 3, 9, true, 3},
      {"hidden code", std::nullopt, "12", "2", 7, 3, 9, true, 9},
      {"hidden code zero", std::nullopt, "12", "2", 7, 3, 0, true, 12},
      {"no component", std::nullopt, "12", "1", 7, 3, 9, false, 12},
      {"cleared message", std::nullopt, "12", "-1", 7, 3, 9, true, 12},
      {"test code over message", "4", "12", "1", 7, 3, 9, true, 4},
      // Numbers beyond the 32-bit range read as its nearest end, never wrapped round.
      {"code above the range", std::nullopt, "2147483648", std::nullopt, 0, 0, 0, true, INT_MAX},
      {"code below the range", std::nullopt, "-2147483649", std::nullopt, 0, 0, 0, true, INT_MIN},
      {"test code above the range", "99999999999", "12", std::nullopt, 0, 0, 0, true, INT_MAX},
      {"message level above the range", std::nullopt, "12", "4294967298", 7, 3, 9, true, 3},
  };
  ComPtr<IServiceManager2> manager = Initialized();
  for (const Case& c : cases) {
    // Starting from an empty section matters because the set helper skips absent values and would
    // otherwise leave those of the previous case in place.
    store_.sections["Weather"].clear();
    const auto set = [&](const char* key, const std::optional<std::string>& value) {
      if (value) store_.sections["Weather"][key] = *value;
    };
    set("ErrorTest", c.errorTest);
    set("Error", c.error);
    set("Message", c.message);
    // Level 2 selects the hidden code, 9 in the cases, and falls back to the stored 12 when that
    // code is 0. The level 4294967298 is 2^32 + 2: wrapped to 32 bits it would read as 2 and give
    // 9, but held at the range's end it gives the current code 3.
    messages_.firstCode = c.firstCode;
    messages_.currentCode = c.currentCode;
    messages_.currentHiddenCode = c.hiddenCode;
    // When the component cannot be created, the stored error is the answer and the call still
    // succeeds.
    messages_.creatable = c.component;
    // No case expects -99, so an output that was left untouched shows up as a failure.
    int error = -99;
    EXPECT_EQ(manager->Error(kWeather.get(), &error), S_OK) << c.name;
    EXPECT_EQ(error, c.expected) << c.name;
    // Every message object made during the call must be gone when it returns, on each path through
    // the precedence.
    EXPECT_EQ(messages_.alive, 0) << c.name;
  }
  // A store that cannot be read counts as no values at all.
  store_.failing["Weather"] = 2;
  // The section still holds the last case's values, which would give 3, so the 0 below can only
  // come from the failed reads.
  int error = -99;
  EXPECT_EQ(manager->Error(kWeather.get(), &error), S_OK);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(manager->Error(kWeather.get(), nullptr), E_POINTER);
}

TEST_F(ChannelSettingsTest, ChannelNamesByIndexUseThreeDigitsAtLeast) {
  // The key is "Chan" and the index padded with zeros to three digits: 7 becomes Chan007, while
  // 1234 keeps its four digits. The stored empty name at index 2 is there to be told apart from a
  // missing entry.
  store_.sections["ChannelList"] = {
      {"Chan000", "Payroll"}, {"Chan007", "Weather"}, {"Chan1234", "Tax"}, {"Chan002", ""}};
  ComPtr<IServiceManager2> manager = Initialized();
  const struct {
    long index;
    HRESULT result;
    const wchar_t* name;
  } cases[] = {{0, S_OK, L"Payroll"},
               {7, S_OK, L"Weather"},
               {1234, S_OK, L"Tax"},
               {2, S_OK, L""},
               {8, E_FAIL, L"(null)"}};
  // An empty name is a success with empty text, but a missing entry is E_FAIL with a null string,
  // so callers must look at the result and not only at the text.
  for (const auto& c : cases) {
    Bstr name;
    EXPECT_EQ(manager->GetChannelNameByIndex(c.index, name.put()), c.result) << c.index;
    EXPECT_EQ(Text(name), c.name) << c.index;
  }
  // The last case has no entry, so its padded key can be checked only in the log of reads.
  EXPECT_EQ(store_.reads.back(), "ChannelList/Chan008");
}

TEST_F(ChannelSettingsTest, AlwaysUpdateReadsTrueOnlyForAStoredTrue) {
  ComPtr<IServiceManager2> manager = Initialized();
  // A true setting comes back as -1, the value of VARIANT_TRUE, and not as 1. Callers should
  // therefore compare with 0.
  const struct {
    std::optional<std::string> stored;
    long expected;
  } cases[] = {{"", 0}, {"1", -1}, {"true", -1}, {"0", 0}, {"yes", 0}, {std::nullopt, 0}};
  for (const auto& c : cases) {
    store_.sections["Weather"].erase("AlwaysUpdate");
    if (c.stored) store_.sections["Weather"]["AlwaysUpdate"] = *c.stored;
    // The 7 is neither of the two possible answers, so it reveals an output that was not written.
    long value = 7;
    EXPECT_EQ(manager->get_AlwaysUpdate(kWeather.get(), &value), S_OK);
    EXPECT_EQ(value, c.expected) << c.stored.value_or("(absent)");
  }
  // Any nonzero value is stored as "1", here from 5, so what is read back later is -1 and not the
  // number that was passed in.
  EXPECT_EQ(manager->put_AlwaysUpdate(kWeather.get(), 5), S_OK);
  EXPECT_EQ(store_.Value("Weather", "AlwaysUpdate"), "1");
  EXPECT_EQ(manager->put_AlwaysUpdate(kWeather.get(), 0), S_OK);
  EXPECT_EQ(store_.Value("Weather", "AlwaysUpdate"), "0");
  store_.failing["Weather"] = 6;
  // Writing reports a failing store, while reading hides it behind S_OK and false.
  EXPECT_EQ(manager->put_AlwaysUpdate(kWeather.get(), 1), E_FAIL);
  long value = 7;
  EXPECT_EQ(manager->get_AlwaysUpdate(kWeather.get(), &value), S_OK);
  EXPECT_EQ(value, 0);
}

TEST_F(ChannelSettingsTest, DisplayNameTellsAnEmptyValueFromAFailedRead) {
  ComPtr<IServiceManager2> manager = Initialized();
  Bstr name;
  // Three states are told apart: stored but empty gives a null string, stored text is returned as
  // it is, and a missing value falls back to the channel's own name.
  store_.sections["Weather"]["DisplayName"] = "";
  EXPECT_EQ(manager->get_DisplayName(kWeather.get(), name.put()), S_OK);
  EXPECT_EQ(Text(name), L"(null)");
  store_.sections["Weather"]["DisplayName"] = "Forecasts";
  EXPECT_EQ(manager->get_DisplayName(kWeather.get(), name.put()), S_OK);
  EXPECT_EQ(Text(name), L"Forecasts");
  store_.sections["Weather"].erase("DisplayName");
  EXPECT_EQ(manager->get_DisplayName(kWeather.get(), name.put()), S_OK);
  EXPECT_EQ(Text(name), L"Weather");
  // Without a channel there is no name to fall back to, yet the call still succeeds with a null
  // string.
  EXPECT_EQ(manager->get_DisplayName(nullptr, name.put()), S_OK);
  EXPECT_EQ(Text(name), L"(null)");

  const Bstr shown(L"Weather forecasts");
  EXPECT_EQ(manager->put_DisplayName(kWeather.get(), shown.get()), S_OK);
  EXPECT_EQ(store_.Value("Weather", "DisplayName"), "Weather forecasts");
  EXPECT_EQ(manager->put_DisplayName(kWeather.get(), nullptr), S_OK);
  // A null display name reaches the store as a write without a value, which is different from
  // storing an empty text.
  EXPECT_EQ(store_.writes.back().value, std::nullopt);
  store_.failing["Weather"] = 6;
  EXPECT_EQ(manager->put_DisplayName(kWeather.get(), shown.get()), E_FAIL);
}

TEST_F(ChannelSettingsTest, EditionReportsAFailedRead) {
  ComPtr<IServiceManager2> manager = Initialized();
  Bstr edition;
  // Unlike the display name, a missing edition is a failure. An empty edition also gives a null
  // string but with S_OK, so only the result tells the two apart.
  EXPECT_EQ(manager->Edition(kWeather.get(), edition.put()), 0x800400E8);
  EXPECT_TRUE(edition.null());
  store_.sections["Weather"]["Edition"] = "";
  EXPECT_EQ(manager->Edition(kWeather.get(), edition.put()), S_OK);
  EXPECT_TRUE(edition.null());
  store_.sections["Weather"]["Edition"] = "Pro";
  EXPECT_EQ(manager->Edition(kWeather.get(), edition.put()), S_OK);
  EXPECT_EQ(Text(edition), L"Pro");
}

TEST_F(ChannelSettingsTest, HtmlDescriptionFlagsBecomePathCodes) {
  ComPtr<IServiceManager2> manager = Initialized();
  const Bstr path(L"help\\weather.htm");
  // Flags match without regard to case. NOTSET shares code 2 with the full path flag, and an empty
  // or null flag stores nothing at all while still returning S_OK.
  const struct {
    const wchar_t* flag;
    std::optional<std::string> code;
  } cases[] = {{L"dir_path_channel", "1"},
               {L"DIR_PATH_CHANNEL_0", "0"},
               {L"Dir_Path_Channel_0", "0"},
               {L"DIR_PATH_FULL", "2"},
               {L"NOTSET", "2"},
               {L"", std::nullopt},
               {nullptr, std::nullopt}};
  for (const auto& c : cases) {
    // Clearing the section ensures that the two cases expecting no value do not see what an
    // earlier flag wrote.
    store_.sections["Weather"].clear();
    const Bstr flag = c.flag ? Bstr(c.flag) : Bstr();
    EXPECT_EQ(manager->SetHTMLDescriptionFile(kWeather.get(), path.get(), flag.get()), S_OK);
    EXPECT_EQ(store_.Value("Weather", "HTMLPath"), c.code) << (c.flag ? c.flag : L"(null)");
    // The path code and the description belong together: both are stored or neither is.
    EXPECT_EQ(store_.Value("Weather", "HTMLDescriptionURL"),
              c.code ? std::optional<std::string>("help\\weather.htm") : std::nullopt);
  }
  // A store failure is a failure, carrying the store's code.
  store_.failing["Weather"] = 6;
  const Bstr flag(L"NOTSET");
  // The store's code is added to 0x80040000, so code 6 becomes 0x80040006.
  EXPECT_EQ(manager->SetHTMLDescriptionFile(kWeather.get(), path.get(), flag.get()),
            static_cast<HRESULT>(0x80040006));
  EXPECT_EQ(store_.WritesTo("Weather").back().key, "HTMLPath");
}

TEST_F(ChannelSettingsTest, HtmlDescriptionFileComesFromTheService) {
  WriteGuide(
      "<SERVICE NAME=\"Weather\" TARGET=\"wx\" HTMLPATH=\"DIR_PATH_FULL\" "
      "HTMLDESCRIPTIONFILE=\"http://x/wx.htm\"/>\n");
  ComPtr<IServiceManager2> manager = Initialized();
  Bstr file;
  // The guide is already on disk, but its services are not known until InitializeChannels has run,
  // so the same call fails here and succeeds below.
  EXPECT_EQ(manager->GetHTMLDescriptionFile(kWeather.get(), file.put()), E_FAIL);
  ASSERT_TRUE(SUCCEEDED(manager->InitializeChannels()));
  EXPECT_EQ(manager->GetHTMLDescriptionFile(kWeather.get(), file.put()), S_OK);
  EXPECT_EQ(Text(file), L"http://x/wx.htm");
  const Bstr unknown(L"Traffic");
  EXPECT_TRUE(FAILED(manager->GetHTMLDescriptionFile(unknown.get(), file.put())));
  // The failed lookup leaves a null string, not the file name found for Weather just before.
  EXPECT_TRUE(file.null());
}

TEST_F(ChannelSettingsTest, FoldersComeFromThePathCalculator) {
  // A fresh manager has had no Initialize call, which is the state to compare with the initialized
  // one below.
  ComPtr<IServiceManager2> fresh = Create();
  Bstr folder;
  // Before InitializeVFP there is no product: an empty components folder.
  EXPECT_EQ(fresh->ComponentDir(folder.put()), S_OK);
  EXPECT_EQ(Text(folder), L"");

  ComPtr<IServiceManager2> manager = Initialized();
  EXPECT_EQ(manager->ComponentDir(folder.put()), S_OK);
  EXPECT_EQ(Text(folder), Wide(data_.file("Components\\")));
  EXPECT_EQ(manager->ChannelDownloadDir(kWeather.get(), folder.put()), S_OK);
  EXPECT_EQ(Text(folder), Wide(LocalDownloadBase() + "Weather\\"));
  // No folder for a name that is not one plain folder name: it would reach another channel's
  // folder ("Weather."), a device ("CON") or none at all.
  for (const wchar_t* name : {L"..", L"a\\b", L"", L"Weather.", L"Weather ", L"CON", L"nul.txt",
                              L"COM1", L"W*", L"W?ather", L"a\r\nb", L"a|b"}) {
    // Each of these names must be refused with the same code and a null folder, so a caller cannot
    // go on with the folder from an earlier call.
    const Bstr channel(name);
    // 0x80070003 is the Win32 error ERROR_PATH_NOT_FOUND as an HRESULT.
    EXPECT_EQ(manager->ChannelDownloadDir(channel.get(), folder.put()), 0x80070003) << name;
    EXPECT_TRUE(folder.null());
  }
  EXPECT_EQ(manager->ChannelDownloadDir(nullptr, folder.put()), 0x80070003);
}

TEST_F(ChannelSettingsTest, EveryStoreCallNamesTheChannelFile) {
  ComPtr<IServiceManager2> manager = Initialized();
  // Initialization uses the store too, so its entries are dropped to leave only those of the calls
  // below.
  store_.files.clear();
  long value = 0;
  int error = 0;
  Bstr text;
  // The results are ignored on purpose, since only the file named in each store call matters here.
  manager->get_AlwaysUpdate(kWeather.get(), &value);
  manager->put_AlwaysUpdate(kWeather.get(), 1);
  manager->Error(kWeather.get(), &error);
  manager->get_DisplayName(kWeather.get(), text.put());
  manager->GetChannelNameByIndex(0, text.put());
  // Without this check the loop would pass on an empty log and prove nothing.
  ASSERT_FALSE(store_.files.empty());
  for (const std::string& file : store_.files) EXPECT_EQ(file, ChannelFile());
}

}  // namespace
}  // namespace rlu::test
