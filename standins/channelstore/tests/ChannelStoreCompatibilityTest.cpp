// The channel file stays a file Windows' own profile functions read and write the same way.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ChannelStoreFixture.h"
#include "TempDir.h"
#include "channelstore/RLUChannelExports.h"

namespace rlu::channel {
namespace {

using ChannelStoreCompatibility = ChannelStoreFixture;

// The default "<missing>" tells an absent key from one with an empty value, which comes back as
// "". Tests that compare with the store's own read pass it the same default where a key may be
// absent.
std::string WindowsRead(const char* section, const char* key, const std::string& file) {
  char buffer[RLUCHANNEL_MAX_VALUE_LENGTH + 1];
  ::GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof(buffer), file.c_str());
  return buffer;
}

// Each value strains one parsing rule: outer white space, matching or lone quotes, and characters
// that mean something elsewhere in the file. The 0xA0 cases hold that this byte is not white
// space, so it must survive at either end. An entry's index becomes its key, "Key0" onwards.
const char* const kAwkwardValues[] = {"plain",
                                      "",
                                      "  leading and trailing  ",
                                      "\"quoted\"",
                                      "'single'",
                                      "\"",
                                      "a=b;c",
                                      "[not a section]",
                                      "tab\tinside",
                                      "trailing tab\t",
                                      "caf\xe9",
                                      "C:\\Path With Spaces\\",
                                      "'half",
                                      "end'",
                                      "no-break\xa0",
                                      "\xa0leading"};

// Windows must return the exact bytes, so the file has to hold an extra pair of quotes where a
// read would drop something. "  leading and trailing  " is wrapped for its spaces, and "'single'"
// becomes "\"'single'\"", of which Windows drops only the outer pair. "'half" has no matching end
// and needs none.
TEST_F(ChannelStoreCompatibility, WindowsReadsWhatTheStoreWrote) {
  for (size_t i = 0; i < std::size(kAwkwardValues); ++i) {
    const std::string key = "Key" + std::to_string(i);
    ASSERT_EQ(write("Weather", key.c_str(), kAwkwardValues[i]), kChannelOk) << i;
  }
  ASSERT_EQ(CHANNEL_SetInfo(file_.c_str(), 34, "3"), kChannelOk);
  ASSERT_EQ(CHANNEL_SetChannelAttribute(file_.c_str(), "Weather", 1, "target"), kChannelOk);
  for (size_t i = 0; i < std::size(kAwkwardValues); ++i) {
    const std::string key = "Key" + std::to_string(i);
    EXPECT_EQ(WindowsRead("Weather", key.c_str(), file_), kAwkwardValues[i]) << i;
  }
  EXPECT_EQ(WindowsRead("RLChannel|Info", "34", file_), "3");
  EXPECT_EQ(WindowsRead("Weather|Attributes", "1", file_), "target");
}

// The expected text is what Windows reads back, not the array entry, because Windows writes values
// without adding quotes: "'single'" returns as "single" on both sides.
TEST_F(ChannelStoreCompatibility, StoreReadsWhatWindowsWrote) {
  for (size_t i = 0; i < std::size(kAwkwardValues); ++i) {
    const std::string key = "Key" + std::to_string(i);
    ASSERT_TRUE(
        ::WritePrivateProfileStringA("Weather", key.c_str(), kAwkwardValues[i], file_.c_str()));
  }
  // Windows drops white space and one pair of quotes when it reads; the store reads the same.
  for (size_t i = 0; i < std::size(kAwkwardValues); ++i) {
    const std::string key = "Key" + std::to_string(i);
    EXPECT_EQ(read("Weather", key.c_str()), WindowsRead("Weather", key.c_str(), file_)) << i;
  }
}

// Repeated names settle on the first one: "Dup" gives "first", and "Later" is missing on both
// sides because it stands in the second section of that name.
TEST_F(ChannelStoreCompatibility, HandEditedFileReadsAsWindowsReadsItAndKeepsItsComments) {
  const std::string text =
      "; Ravenledge channels\r\n"
      "[Weather]\r\n"
      "  Status = 1  \r\n"
      "Quoted=\"  padded  \"\r\n"
      "Dup=first\r\n"
      "Dup=second\r\n"
      "\r\n"
      "[weather]\r\n"
      "Later=1\r\n"
      "[ Spaced ]\r\n"
      "Key=1\r\n"
      // Lines ended by CR alone, as an old editor saves them.
      "[Tax]\rStatus=0\r[Old]\rKept=1\r";
  ASSERT_TRUE(test::WriteFileText(file_, text));
  const std::pair<const char*, const char*> lookups[] = {
      {"Weather", "Status"}, {"WEATHER", "status"}, {"Weather", "Quoted"},
      {"Weather", "Dup"},    {"Weather", "Later"},  {"Spaced", "Key"},
      {"Tax", "Status"},     {"Tax", "Missing"},    {"Old", "Kept"}};
  for (const auto& [section, key] : lookups) {
    EXPECT_EQ(read(section, key, nullptr, "<missing>"), WindowsRead(section, key, file_))
        << section << "/" << key;
  }
  // The new value differs from the "0" in the file, since setting an equal value counts as no
  // change in the document.
  ASSERT_EQ(write("Tax", "Status", "1"), kChannelOk);
  const std::string rewritten = test::ReadFileText(file_);
  // Searching backwards from position 0 can match only at the very start, so this proves the
  // comment above the first header is still the first line.
  EXPECT_EQ(rewritten.rfind("; Ravenledge channels\r\n", 0), 0u) << rewritten;
  EXPECT_EQ(WindowsRead("Tax", "Status", file_), "1");
  EXPECT_EQ(WindowsRead("Weather", "Quoted", file_), "  padded  ");
  EXPECT_EQ(WindowsRead("Old", "Kept", file_), "1") << rewritten;
  EXPECT_EQ(WindowsRead("Spaced", "Key", file_), "1") << rewritten;
}

// Values written through the Windows functions must be found by the store's own reader, and must
// outlast a later write by the store.
TEST_F(ChannelStoreCompatibility, ProfileFunctionModeCreatesAFileTheStoreThenKeeps) {
  SetUseWindowsProfileFunctions(1);
  // These checks do not stop the test on failure, so the call that turns the mode off again is
  // still reached.
  EXPECT_EQ(CHANNEL_SetInfo(file_.c_str(), 34, "0"), kChannelOk);
  EXPECT_EQ(CHANNEL_SetInfo(file_.c_str(), 50, "1"), kChannelOk);
  EXPECT_EQ(write("ChannelInfo", "DownloadDirectoryShared", "0"), kChannelOk);
  EXPECT_EQ(write("Weather", "Padded", "  kept  "), kChannelOk);
  SetUseWindowsProfileFunctions(0);
  EXPECT_EQ(WindowsRead("ChannelInfo", "DownloadDirectoryShared", file_), "0");

  // With the mode off this write is the store's own; the reads after it show that the earlier keys
  // were carried over, padding included.
  ASSERT_EQ(write("Weather", "Status", "1"), kChannelOk);
  char buffer[16];
  ASSERT_EQ(CHANNEL_GetInfo(file_.c_str(), 34, buffer, sizeof(buffer)), kChannelOk);
  EXPECT_STREQ(buffer, "0");
  ASSERT_EQ(CHANNEL_GetInfo(file_.c_str(), 50, buffer, sizeof(buffer)), kChannelOk);
  EXPECT_STREQ(buffer, "1");
  EXPECT_EQ(read("ChannelInfo", "DownloadDirectoryShared"), "0");
  EXPECT_EQ(read("Weather", "Padded"), "  kept  ");
  EXPECT_EQ(read("Weather", "Status"), "1");
}

}  // namespace
}  // namespace rlu::channel
