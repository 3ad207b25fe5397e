#include <gtest/gtest.h>

#include "IniDocument.h"

namespace rlu::channel {
namespace {

TEST(ChannelIniDocument, ValuesSurviveWritingAndReadingBack) {
  const char* values[] = {"plain",
                          "",
                          "  spaces kept  ",
                          "\"quoted\"",
                          "'single'",
                          "\"",
                          "a=b;c",
                          "[not a section]",
                          "tab\tinside",
                          "trail\t",
                          "caf\xe9 \xa0",
                          "'mixed\"",
                          "x"};
  IniDocument document;
  for (size_t i = 0; i < std::size(values); ++i) {
    document.set("Weather", "Key" + std::to_string(i), values[i]);
  }
  const IniDocument reread = IniDocument::Parse(document.Serialize());
  for (size_t i = 0; i < std::size(values); ++i) {
    const std::string* value = reread.find("Weather", "Key" + std::to_string(i));
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(*value, values[i]) << i;
  }
}

TEST(ChannelIniDocument, ReadsFilesTheWayProfileFunctionsDo) {
  const IniDocument document = IniDocument::Parse(
      "orphan=ignored\n"
      "[Weather]\r\n"
      "  Status = 1  \r\n"
      "Quoted=\"  padded  \"\n"
      "Single='x'\n"
      "; comment=not a key\n"
      "NoEquals\n"
      "Status=second\n"
      "[weather]\n"
      "Other=1\n"
      "  [Spaced]  trailing\n"
      "Last=yes");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;  // null: not found
  } cases[] = {
      {"Weather", "Status", "1"},
      {"WEATHER", "status", "1"},
      {"Weather", "Quoted", "  padded  "},
      {"Weather", "Single", "x"},
      {"Weather", "; comment", nullptr},
      {"Weather", "NoEquals", nullptr},
      {"Weather", "Other", nullptr},
      {"Spaced", "Last", "yes"},
      {"", "orphan", nullptr},
  };
  for (const Case& c : cases) {
    const std::string* value = document.find(c.section, c.key);
    if (c.expected) {
      ASSERT_NE(value, nullptr) << c.section << "/" << c.key;
      EXPECT_EQ(*value, c.expected) << c.section << "/" << c.key;
    } else {
      EXPECT_EQ(value, nullptr) << c.section << "/" << c.key;
    }
  }
}

TEST(ChannelIniDocument, RewriteKeepsCommentsAndChangesOnlyWhatWasSet) {
  IniDocument document = IniDocument::Parse(
      "; written by hand\r\n"
      "[Weather]\r\n"
      "Status=1\r\n"
      "\r\n"
      "; end of Weather\r\n"
      "[Tax]\r\n"
      "Status=0\r\n");
  EXPECT_FALSE(document.set("weather", "STATUS", "1"));
  EXPECT_TRUE(document.set("weather", "STATUS", "2"));
  EXPECT_TRUE(document.set("Weather", "Added", "yes"));
  EXPECT_TRUE(document.set("New", "Key", "v"));
  EXPECT_EQ(document.Serialize(),
            "; written by hand\r\n"
            "[Weather]\r\n"
            "Status=2\r\n"
            "Added=yes\r\n"
            "\r\n"
            "; end of Weather\r\n"
            "[Tax]\r\n"
            "Status=0\r\n"
            "[New]\r\n"
            "Key=v\r\n");
}

TEST(ChannelIniDocument, ByteOrderMarkOfAnEditorIsSkippedAndKept) {
  IniDocument document = IniDocument::Parse("\xEF\xBB\xBF[Weather]\r\nStatus=1\r\n");
  ASSERT_NE(document.find("Weather", "Status"), nullptr);
  document.set("Weather", "Status", "0");
  EXPECT_EQ(document.Serialize(), "\xEF\xBB\xBF[Weather]\r\nStatus=0\r\n");
}

TEST(ChannelIniDocument, RemoveDeletesEveryCopyOfTheKey) {
  IniDocument document = IniDocument::Parse("[A]\nK=1\nk=2\nOther=3\n");
  EXPECT_TRUE(document.remove("a", "K"));
  EXPECT_EQ(document.find("A", "K"), nullptr);
  ASSERT_NE(document.find("A", "Other"), nullptr);
  EXPECT_FALSE(document.remove("A", "K"));
  EXPECT_FALSE(document.remove("Missing", "K"));
}

// A section long enough to keep an index of its keys, as the channel list is, changed the way a
// transaction changes it: its copy shares it at first, then changes it in place.
TEST(ChannelIniDocument, ALongSectionChangedInACopyStaysRightInBothCopies) {
  constexpr int kKeys = 200;
  std::string text = "[ChannelList]\r\n";
  for (int i = 0; i < kKeys; ++i)
    text += "Chan" + std::to_string(i) + "=C" + std::to_string(i) + "\r\n";
  text += "; closes the list\r\n[Other]\r\nK=1\r\n";
  const IniDocument original = IniDocument::Parse(text);
  IniDocument copy = original;
  EXPECT_TRUE(copy.set("ChannelList", "CHAN0", "first"));
  EXPECT_TRUE(copy.set("ChannelList", "Chan199", "last"));
  EXPECT_TRUE(copy.set("ChannelList", "Chan200", "appended"));
  EXPECT_TRUE(copy.remove("ChannelList", "Chan100"));
  EXPECT_TRUE(copy.remove("ChannelList", "Chan200"));
  EXPECT_TRUE(copy.set("ChannelList", "Chan201", "after the removed last"));
  EXPECT_FALSE(copy.remove("ChannelList", "Chan100"));

  struct Case {
    const char* key;
    const char* inCopy;      // null: missing
    const char* inOriginal;  // null: missing
  } cases[] = {{"chan0", "first", "C0"},
               {"Chan199", "last", "C199"},
               {"Chan100", nullptr, "C100"},
               {"Chan200", nullptr, nullptr},
               {"Chan201", "after the removed last", nullptr},
               {"Chan50", "C50", "C50"}};
  const IniDocument reread = IniDocument::Parse(copy.Serialize());
  for (const Case& c : cases) {
    for (const IniDocument* document : {static_cast<const IniDocument*>(&copy), &reread}) {
      const std::string* value = document->find("ChannelList", c.key);
      EXPECT_EQ(value ? *value : std::string("<missing>"), c.inCopy ? c.inCopy : "<missing>")
          << c.key;
    }
    const std::string* value = original.find("ChannelList", c.key);
    EXPECT_EQ(value ? *value : std::string("<missing>"), c.inOriginal ? c.inOriginal : "<missing>")
        << c.key;
  }
  EXPECT_EQ(original.Serialize(), text) << "the copy's changes reached the original";
  const std::string rewritten = copy.Serialize();
  EXPECT_NE(rewritten.find("Chan199=last\r\nChan201=after the removed last\r\n; closes the list"),
            std::string::npos)
      << rewritten;
}

}  // namespace
}  // namespace rlu::channel
