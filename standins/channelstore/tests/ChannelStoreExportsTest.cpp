/*
 * Calls the exported channel functions on real files and checks their result codes, the text they
 * return and what they leave on disk. The fixture gives a test a path at which nothing exists yet,
 * so the first write, or a text put there by the test, creates the file. Steps build on the file
 * as earlier ones left it, so their order matters. Table rows are checked with EXPECT, so one
 * wrong row does not hide the rest. The text conversions need no file.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ChannelStoreFixture.h"
#include "TempDir.h"
#include "channelstore/RLUChannelExports.h"

namespace rlu::channel {
namespace {

using ChannelStoreExports = ChannelStoreFixture;

// Sizes count the terminating null, so the 300 characters of the long value need 301. At 300 and
// at 100 the caller gets the first 299 or 99 characters together with kChannelBufferTooSmall.
TEST_F(ChannelStoreExports, ReadsWhatWasWrittenDeletedOrNeverWritten) {
  const std::string longValue(300, 'x');
  ASSERT_EQ(write("Weather", "Status", "1"), kChannelOk);
  ASSERT_EQ(write("Weather", "Empty", ""), kChannelOk);
  ASSERT_EQ(write("Weather", "Spaces", "  Two Words  "), kChannelOk);
  ASSERT_EQ(write("Weather", "Long", longValue.c_str()), kChannelOk);
  ASSERT_EQ(write("Weather", "Deleted", "soon"), kChannelOk);
  // Null as the value deletes the key, and deleting a key that was never stored succeeds as well.
  ASSERT_EQ(write("Weather", "Deleted", nullptr), kChannelOk);
  ASSERT_EQ(write("Weather", "NeverThere", nullptr), kChannelOk);

  // Letter case does not count in section or key. A missing key or section gives the default, cut
  // to the buffer: size 4 leaves "fal" and the null, still with kChannelNotFound. A stored empty
  // value counts as found and keeps the default out.
  struct Case {
    const char* section;
    const char* key;
    const char* defaultValue;
    unsigned size;
    int result;
    std::string text;
  } cases[] = {
      {"Weather", "Status", "d", 260, kChannelOk, "1"},
      {"weather", "STATUS", "d", 260, kChannelOk, "1"},
      {"Weather", "Missing", "fallback", 260, kChannelNotFound, "fallback"},
      {"Nowhere", "Status", "fallback", 260, kChannelNotFound, "fallback"},
      {"Weather", "Missing", nullptr, 260, kChannelNotFound, ""},
      {"Weather", "Missing", "fallback", 4, kChannelNotFound, "fal"},
      {"Weather", "Empty", "d", 260, kChannelOk, ""},
      {"Weather", "Spaces", "", 260, kChannelOk, "  Two Words  "},
      {"Weather", "Deleted", "gone", 260, kChannelNotFound, "gone"},
      {"Weather", "NeverThere", "gone", 260, kChannelNotFound, "gone"},
      {"Weather", "Long", "", 301, kChannelOk, longValue},
      {"Weather", "Long", "", 300, kChannelBufferTooSmall, longValue.substr(0, 299)},
      {"Weather", "Long", "", 100, kChannelBufferTooSmall, longValue.substr(0, 99)},
      {"Weather", "Status", "", 1, kChannelBufferTooSmall, ""},
  };
  for (const Case& c : cases) {
    // Eight bytes of '#' lie behind the size passed on. With size 4 the string has 12 characters,
    // and index 4 is the first one the call must not touch.
    std::string buffer(c.size + 8, '#');
    EXPECT_EQ(CHANNEL_GetPrivateProfileString(c.section, c.key, c.defaultValue, buffer.data(),
                                              c.size, file_.c_str()),
              c.result)
        << c.section << "/" << c.key << " size " << c.size;
    EXPECT_EQ(buffer.c_str(), c.text) << c.section << "/" << c.key << " size " << c.size;
    EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer: " << c.key;
  }
}

// The plain sections are written first, so an info number or attribute stored in one of them would
// replace a text that is read back near the end.
TEST_F(ChannelStoreExports, InfoNumbersAndAttributesNeverMeetChannelSections) {
  // Channels named like the numbers, and like the sections that hold them, keep their own keys.
  ASSERT_EQ(write("34", "34", "channel 34"), kChannelOk);
  ASSERT_EQ(write("Info", "34", "channel Info"), kChannelOk);
  ASSERT_EQ(write("Weather", "1", "key one"), kChannelOk);
  ASSERT_EQ(write("Attributes", "1", "channel Attributes"), kChannelOk);
  for (const auto& [number, value] :
       {std::pair{34, "7"}, std::pair{50, "1"}, std::pair{65, "1"}, std::pair{70, ""}}) {
    ASSERT_EQ(CHANNEL_SetInfo(file_.c_str(), number, value), kChannelOk) << number;
  }
  ASSERT_EQ(CHANNEL_SetChannelAttribute(file_.c_str(), "Weather", 1, "target"), kChannelOk);
  // Spelled differently from the write before, yet both must reach one channel: the table finds
  // number 1 under Weather and number 3 under WEATHER. Tax uses number 1 too and keeps its own
  // text.
  ASSERT_EQ(CHANNEL_SetChannelAttribute(file_.c_str(), "weather", 3, "12"), kChannelOk);
  ASSERT_EQ(CHANNEL_SetChannelAttribute(file_.c_str(), "Tax", 1, "other target"), kChannelOk);

  char buffer[260];
  // Number 70 was set to empty text and 99 was never set. Both answer kChannelOk with empty text,
  // unlike a missing key in a profile read.
  struct InfoCase {
    int number;
    int result;
    const char* text;
  } infos[] = {{34, kChannelOk, "7"},
               {50, kChannelOk, "1"},
               {65, kChannelOk, "1"},
               {70, kChannelOk, ""},
               {99, kChannelOk, ""}};
  for (const InfoCase& c : infos) {
    EXPECT_EQ(CHANNEL_GetInfo(file_.c_str(), c.number, buffer, sizeof(buffer)), c.result)
        << c.number;
    EXPECT_STREQ(buffer, c.text) << c.number;
  }
  struct AttributeCase {
    const char* channel;
    int number;
    const char* text;
  } attributes[] = {{"Weather", 1, "target"},
                    {"WEATHER", 3, "12"},
                    {"Tax", 1, "other target"},
                    {"Weather", 2, ""},
                    {"NewChannel", 1, ""}};
  for (const AttributeCase& c : attributes) {
    EXPECT_EQ(
        CHANNEL_GetChannelAttribute(file_.c_str(), c.channel, c.number, buffer, sizeof(buffer)),
        kChannelOk)
        << c.channel << " " << c.number;
    // The rows share one buffer. After "other target" the unset number 2 must come back empty, so
    // a call that left the buffer alone would fail here.
    EXPECT_STREQ(buffer, c.text) << c.channel << " " << c.number;
  }
  EXPECT_EQ(read("34", "34"), "channel 34");
  EXPECT_EQ(read("Info", "34"), "channel Info");
  EXPECT_EQ(read("Weather", "1"), "key one");
  EXPECT_EQ(read("Attributes", "1"), "channel Attributes");

  ASSERT_EQ(CHANNEL_SetInfo(file_.c_str(), 34, nullptr), kChannelOk);
  EXPECT_EQ(CHANNEL_GetInfo(file_.c_str(), 34, buffer, sizeof(buffer)), kChannelOk);
  EXPECT_STREQ(buffer, "");
}

TEST_F(ChannelStoreExports, RefusesBadInputAndStoresNothing) {
  const std::string longName(RLUCHANNEL_MAX_NAME_LENGTH + 1, 'n');
  const std::string longValue(RLUCHANNEL_MAX_VALUE_LENGTH + 1, 'v');
  const std::string longChannel(RLUCHANNEL_MAX_NAME_LENGTH - 10, 'c');
  const std::string longPath = dir_.path() + std::string(MAX_PATH, 'p');
  const char* file = file_.c_str();
  struct Case {
    const char* what;
    int result;
    // Filled by the call in the row while the table is built, so all the writes have run, in row
    // order, before the loop compares the first answer.
    int actual;
  } cases[] = {
      {"null section", kChannelInvalidArgument, write(nullptr, "K", "v")},
      {"null key", kChannelInvalidArgument, write("S", nullptr, "v")},
      {"empty section", kChannelInvalidArgument, write("", "K", "v")},
      {"empty key", kChannelInvalidArgument, write("S", "", "v")},
      {"] in section", kChannelInvalidArgument, write("A]B", "K", "v")},
      {"= in section", kChannelInvalidArgument, write("A=B", "K", "v")},
      {"CR in section", kChannelInvalidArgument, write("A\rB", "K", "v")},
      {"LF in section", kChannelInvalidArgument, write("A\nB", "K", "v")},
      {"] in key", kChannelInvalidArgument, write("S", "K]", "v")},
      {"= in key", kChannelInvalidArgument, write("S", "K=1", "v")},
      {"CR in key", kChannelInvalidArgument, write("S", "K\r", "v")},
      {"LF in key", kChannelInvalidArgument, write("S", "K\nX", "v")},
      {"key like a comment", kChannelInvalidArgument, write("S", ";K", "v")},
      {"key like a header", kChannelInvalidArgument, write("S", "[K", "v")},
      {"padded section", kChannelInvalidArgument, write(" S", "K", "v")},
      {"padded key", kChannelInvalidArgument, write("S", "K\t", "v")},
      {"CR in value", kChannelInvalidArgument, write("S", "K", "a\rb")},
      {"LF in value", kChannelInvalidArgument, write("S", "K", "a\nb")},
      {"reserved section", kChannelInvalidArgument, write("RLChannel|Info", "34", "9")},
      {"reserved mark", kChannelInvalidArgument, write("Weather|Attributes", "1", "x")},
      {"long section", kChannelTooLong, write(longName.c_str(), "K", "v")},
      {"long key", kChannelTooLong, write("S", longName.c_str(), "v")},
      {"long value", kChannelTooLong, write("S", "K", longValue.c_str())},
      {"null file", kChannelInvalidArgument,
       CHANNEL_WritePrivateProfileString("S", "K", "v", nullptr)},
      {"empty file", kChannelInvalidArgument, CHANNEL_WritePrivateProfileString("S", "K", "v", "")},
      {"long path", kChannelTooLong,
       CHANNEL_WritePrivateProfileString("S", "K", "v", longPath.c_str())},
      {"long info value", kChannelTooLong, CHANNEL_SetInfo(file, 34, longValue.c_str())},
      {"CR in info", kChannelInvalidArgument, CHANNEL_SetInfo(file, 34, "1\r")},
      {"null channel", kChannelInvalidArgument, CHANNEL_SetChannelAttribute(file, nullptr, 1, "x")},
      {"channel with mark", kChannelInvalidArgument,
       CHANNEL_SetChannelAttribute(file, "A|B", 1, "x")},
      {"long channel", kChannelTooLong,
       CHANNEL_SetChannelAttribute(file, longChannel.c_str(), 1, "x")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.result) << c.what;
  EXPECT_EQ(::GetFileAttributesA(file), INVALID_FILE_ATTRIBUTES) << "a refused write made the file";

  // With this value in place, the refusals below must come from the arguments and not from a
  // missing file.
  ASSERT_EQ(write("S", "K", "v"), kChannelOk);
  char buffer[16] = "old";
  EXPECT_EQ(CHANNEL_GetPrivateProfileString("S", "K", "d", nullptr, 16, file),
            kChannelInvalidArgument);
  EXPECT_EQ(CHANNEL_GetPrivateProfileString("S", "K", "d", buffer, 0, file),
            kChannelInvalidArgument);
  EXPECT_EQ(CHANNEL_GetPrivateProfileString("S|X", "K", "d", buffer, 16, file),
            kChannelInvalidArgument);
  // Only the call with S|X had both a buffer and a size above zero, so it is the one that replaced
  // "old". A refused read gives empty text, not the default "d".
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(CHANNEL_GetPrivateProfileString(nullptr, "K", "d", buffer, 16, file),
            kChannelInvalidArgument);
  EXPECT_EQ(CHANNEL_GetInfo(file, 34, nullptr, 16), kChannelInvalidArgument);
  EXPECT_EQ(CHANNEL_GetChannelAttribute(file, "", 1, buffer, 16), kChannelInvalidArgument);
  EXPECT_EQ(read("S", "K"), "v");
}

// The file goes from absent to readable, read-only, writable again and finally UTF-16. The
// read-only attribute has to be off before the wide text can be written.
TEST_F(ChannelStoreExports, MissingOrUnwritableFilesAnswerTheirOwnCodes) {
  int result = 0;
  // A missing file still gives the default text, but with kChannelFileError; kChannelNotFound is
  // for a file that can be read and lacks the key.
  EXPECT_EQ(read("S", "K", &result, "fallback"), "fallback");
  EXPECT_EQ(result, kChannelFileError);
  char buffer[16] = "old";
  EXPECT_EQ(CHANNEL_GetInfo(file_.c_str(), 34, buffer, sizeof(buffer)), kChannelFileError);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(write("S", "K", nullptr), kChannelOk) << "deleting from no file is done";
  EXPECT_EQ(::GetFileAttributesA(file_.c_str()), INVALID_FILE_ATTRIBUTES);

  const std::string inMissingFolder = dir_.file("no\\such\\folder\\RLChan.dat");
  EXPECT_EQ(CHANNEL_WritePrivateProfileString("S", "K", "v", inMissingFolder.c_str()),
            kChannelWriteFailed);
  EXPECT_EQ(CHANNEL_WritePrivateProfileString("S", "K", "v", dir_.path().c_str()),
            kChannelFileError)
      << "a folder is not a channel file";

  ASSERT_EQ(write("S", "K", "v"), kChannelOk);
  // Stays set for the next two writes. The second can answer kChannelOk only because the value is
  // compared before a write is tried.
  ASSERT_TRUE(::SetFileAttributesA(file_.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(write("S", "K", "changed"), kChannelWriteFailed);
  EXPECT_EQ(write("S", "K", "v"), kChannelOk) << "an unchanged value needs no write";
  ::SetFileAttributesA(file_.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(read("S", "K"), "v");

  // Saved as UTF-16 by an editor: refused, and left as it is rather than rewritten byte-wise.
  const std::string wide("\xFF\xFE[\0S\0]\0\r\0\n\0K\0=\0w\0\r\0\n\0", 22);
  // The string was built with its length, 22, because the text holds nulls: 2 bytes of mark and 10
  // characters of 2 bytes.
  ASSERT_TRUE(test::WriteFileText(file_, wide));
  EXPECT_TRUE(eventually([&] {
    read("S", "K", &result);
    return result == kChannelFileError;
  }));
  EXPECT_EQ(write("S", "Other", "v"), kChannelFileError);
  EXPECT_EQ(test::ReadFileText(file_), wide);
}

// The edit and the deletion are awaited with eventually, because a read may answer from the cached
// copy for a moment. The write at the end is not awaited: built on an older copy, it would lose
// the key Other.
TEST_F(ChannelStoreExports, CacheFollowsChangesMadeBesideTheStore) {
  ASSERT_EQ(write("S", "K", "first"), kChannelOk);
  EXPECT_EQ(read("S", "K"), "first");
  ASSERT_TRUE(test::WriteFileText(file_, "[S]\r\nK=edited by hand\r\n"));
  EXPECT_TRUE(eventually([&] { return read("S", "K") == "edited by hand"; }));
  ASSERT_TRUE(::DeleteFileA(file_.c_str()));
  EXPECT_TRUE(eventually([&] {
    int result = 0;
    read("S", "K", &result);
    return result == kChannelFileError;
  }));
  // The next write starts from the file as it is, not from the copy read before.
  ASSERT_TRUE(test::WriteFileText(file_, "[S]\r\nOther=kept\r\n"));
  ASSERT_EQ(write("S", "K", "again"), kChannelOk);
  EXPECT_EQ(read("S", "Other"), "kept");
  EXPECT_EQ(read("S", "K"), "again");
}

// The read between the two clean-ups puts a copy back for the second one to let go. The last read
// is not awaited, since looking at size and time again would never reveal the change.
TEST_F(ChannelStoreExports, AFileLetGoByACleanUpIsReadAsItIsNow) {
  // Made beside the store, so the copies read carry a count of no writes at all.
  ASSERT_TRUE(test::WriteFileText(file_, "[S]\r\nK=first\r\n"));
  EXPECT_EQ(read("S", "K"), "first");
  CHANNEL_Initialize();
  CHANNEL_Clean();
  EXPECT_EQ(read("S", "K"), "first");
  CHANNEL_Initialize();
  CHANNEL_Clean();
  // Text of the same size with the old write time: neither the stamp nor a change counter made
  // anew after the clean-up can tell it apart from the copy read before.
  FILETIME written{};
  {
    // Shares the file for reading only, so this handle must be closed before the rewrite can open
    // the file for writing.
    const HANDLE before = ::CreateFileA(file_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(before, INVALID_HANDLE_VALUE);
    ::GetFileTime(before, nullptr, nullptr, &written);
    ::CloseHandle(before);
  }
  // "first" and "other" have five letters each, so the file stays at 14 bytes.
  ASSERT_TRUE(test::WriteFileText(file_, "[S]\r\nK=other\r\n"));
  const HANDLE after =
      ::CreateFileA(file_.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(after, INVALID_HANDLE_VALUE);
  ::SetFileTime(after, nullptr, nullptr, &written);
  ::CloseHandle(after);
  EXPECT_EQ(read("S", "K"), "other");
}

// The second path enters sub, which is never created, leaves it again and changes the letter case.
// It must name the same file, and a read through the first path sees its key without waiting.
TEST_F(ChannelStoreExports, SameFileUnderAnotherSpellingIsTheSameFile) {
  ASSERT_EQ(write("S", "K", "v"), kChannelOk);
  const std::string other = dir_.path() + "sub\\..\\rlchan.DAT";
  ASSERT_EQ(CHANNEL_WritePrivateProfileString("S", "K2", "w", other.c_str()), kChannelOk);
  EXPECT_EQ(read("S", "K2"), "w");
  EXPECT_EQ(read("S", "K"), "v");
}

TEST(ChannelStoreText, BooleansAndTimes) {
  // Only "1" and "true", in the letter cases tried here, give 1. Nothing is trimmed or judged as a
  // number, so " 1", "10" and "-1" give 0, as does null.
  struct BoolCase {
    const char* text;
    int expected;
  } bools[] = {{"1", 1}, {"TRUE", 1},  {"true", 1},  {"True", 1}, {"0", 0},
               {"", 0},  {nullptr, 0}, {"yes", 0},   {" 1", 0},   {"1 ", 0},
               {"2", 0}, {"-1", 0},    {"FALSE", 0}, {"10", 0}};
  for (const BoolCase& c : bools) {
    EXPECT_EQ(CHANNEL_Bool_String(c.text), c.expected) << (c.text ? c.text : "(null)");
  }
  // Times are UTC: the year 2000 starts at 946684800, and 3661 seconds more make 01:01:01. The
  // same text stands in for the negative times and for 1 << 62. The row 951782400 falls on a leap
  // day.
  struct TimeCase {
    long long time;
    const char* text;
  } times[] = {{0, "1970_01_01_00_00_00"},           {946688461, "2000_01_01_01_01_01"},
               {1700000000, "2023_11_14_22_13_20"},  {951782400, "2000_02_29_00_00_00"},
               {4102444799, "2099_12_31_23_59_59"},  {-1, "2000_01_01_01_01_01"},
               {-5000000000, "2000_01_01_01_01_01"}, {1ll << 62, "2000_01_01_01_01_01"}};
  for (const TimeCase& c : times) {
    char buffer[RLUCHANNEL_TIME_TEXT_SIZE];
    // Leaves no null in the buffer, so the comparison ends in the right place only if the call
    // writes one.
    std::memset(buffer, '#', sizeof(buffer));
    CHANNEL_Time_t_ToINIStr(buffer, c.time);
    EXPECT_STREQ(buffer, c.text) << c.time;
  }
  CHANNEL_Time_t_ToINIStr(nullptr, 0);
}

TEST_F(ChannelStoreExports, SharedDownloadFolderComesFromChannelInfo) {
  // The folder has 20 characters and needs a size of 21. With 8 the answer is 0 and empty text,
  // not a cut path, while the call without a buffer needs no room and answers 1. The flag must be
  // "1": "true" gives 0 here, although CHANNEL_Bool_String takes it.
  struct Case {
    const char* shared;  // null: not written
    const char* folder;
    unsigned size;
    int expected;
    const char* received;
    int withoutBuffer;
  } cases[] = {
      {"1", "D:\\Shared\\Downloads\\", 260, 1, "D:\\Shared\\Downloads\\", 1},
      {"1", "D:\\Shared\\Downloads\\", 8, 0, "", 1},
      {"0", "D:\\Shared\\Downloads\\", 260, 0, "", 0},
      {"true", "D:\\Shared\\Downloads\\", 260, 0, "", 0},
      {"1", "", 260, 0, "", 0},
      {"1", nullptr, 260, 0, "", 0},
      {nullptr, "D:\\Shared\\Downloads\\", 260, 0, "", 0},
  };
  for (const Case& c : cases) {
    // A null in the row deletes the key, so nothing written for an earlier row is left.
    ASSERT_EQ(write("ChannelInfo", "DownloadDirectoryShared", c.shared), kChannelOk);
    ASSERT_EQ(write("ChannelInfo", "DownloadDirectory", c.folder), kChannelOk);
    const std::string what = std::string(c.shared ? c.shared : "(none)") + " " +
                             (c.folder ? c.folder : "(none)") + " " + std::to_string(c.size);
    char buffer[260] = "old";
    EXPECT_EQ(CHANNEL_IsDownloadShared(file_.c_str(), "Weather", buffer, c.size), c.expected)
        << what;
    EXPECT_STREQ(buffer, c.received) << what;
    EXPECT_EQ(CHANNEL_IsDownloadShared(file_.c_str(), nullptr, nullptr, 0), c.withoutBuffer)
        << what;
  }
  EXPECT_EQ(CHANNEL_IsDownloadShared(dir_.file("missing.dat").c_str(), nullptr, nullptr, 0), 0);
  EXPECT_EQ(CHANNEL_IsDownloadShared(nullptr, nullptr, nullptr, 0), 0);
}

// Two starts need two cleans, and a surplus Clean must not upset the pair that follows. Reads and
// writes are expected to work before the first start and after the last clean as well.
TEST_F(ChannelStoreExports, InitializeAndCleanNestAndAreOptional) {
  ASSERT_EQ(write("S", "K", "before any start-up"), kChannelOk);
  CHANNEL_Initialize();
  CHANNEL_Initialize();
  CHANNEL_Clean();
  EXPECT_EQ(read("S", "K"), "before any start-up");
  CHANNEL_Clean();
  CHANNEL_Clean();  // one too many: ignored
  ASSERT_EQ(write("S", "K", "after"), kChannelOk);
  EXPECT_EQ(read("S", "K"), "after");
  CHANNEL_Initialize();
  CHANNEL_Clean();
  EXPECT_EQ(read("S", "K"), "after");
}

}  // namespace
}  // namespace rlu::channel
