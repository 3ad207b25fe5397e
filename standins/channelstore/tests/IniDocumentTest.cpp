#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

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
    const std::optional<std::string_view> value = reread.find("Weather", "Key" + std::to_string(i));
    ASSERT_TRUE(value) << i;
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
      // Letters outside ASCII fold by the code page (1252 here), as Windows folds them.
      "Caf\xe9=accented\n"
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
      {"Weather", "CAF\xc9", "accented"},
      {"Weather", "Cafe", nullptr},
      {"Weather", "; comment", nullptr},
      {"Weather", "NoEquals", nullptr},
      {"Weather", "Other", nullptr},
      {"Spaced", "Last", "yes"},
      {"", "orphan", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> value = document.find(c.section, c.key);
    if (c.expected) {
      ASSERT_TRUE(value) << c.section << "/" << c.key;
      EXPECT_EQ(*value, c.expected) << c.section << "/" << c.key;
    } else {
      EXPECT_FALSE(value) << c.section << "/" << c.key;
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
  ASSERT_TRUE(document.find("Weather", "Status"));
  document.set("Weather", "Status", "0");
  EXPECT_EQ(document.Serialize(), "\xEF\xBB\xBF[Weather]\r\nStatus=0\r\n");
}

TEST(ChannelIniDocument, RemoveDeletesEveryCopyOfTheKey) {
  IniDocument document = IniDocument::Parse("[A]\nK=1\nk=2\nOther=3\n");
  EXPECT_TRUE(document.remove("a", "K"));
  EXPECT_FALSE(document.find("A", "K"));
  ASSERT_TRUE(document.find("A", "Other"));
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
      const std::optional<std::string_view> value = document->find("ChannelList", c.key);
      EXPECT_EQ(value ? std::string(*value) : std::string("<missing>"),
                c.inCopy ? c.inCopy : "<missing>")
          << c.key;
    }
    const std::optional<std::string_view> value = original.find("ChannelList", c.key);
    EXPECT_EQ(value ? std::string(*value) : std::string("<missing>"),
              c.inOriginal ? c.inOriginal : "<missing>")
        << c.key;
  }
  EXPECT_EQ(original.Serialize(), text) << "the copy's changes reached the original";
  const std::string rewritten = copy.Serialize();
  EXPECT_NE(rewritten.find("Chan199=last\r\nChan201=after the removed last\r\n; closes the list"),
            std::string::npos)
      << rewritten;
}

// Values are kept as ranges of the parsed text or of their section's own text, which is packed
// once most of it is left over: a long series of sets and removes of every length, in a short
// section and in an indexed one, must read back as a plain map of the same changes says, in the
// document, in a copy taken halfway (which the later changes must not reach) and in a reparse.
TEST(ChannelIniDocument, ManyChangesReadBackLikeAMapOfThem) {
  for (const int keys : {6, 80}) {
    std::string text = "[Other]\r\nKeep=1\r\n[Busy]\r\n";
    std::map<std::string, std::string> expected;
    for (int k = 0; k < keys; ++k) {
      text += "Key" + std::to_string(k) + "=parsed" + std::to_string(k) + "\r\n";
      expected["Key" + std::to_string(k)] = "parsed" + std::to_string(k);
    }
    // Whether `in` holds what `want` says, every key of the section, and the other section too.
    const auto holds = [&](const IniDocument& in, const std::map<std::string, std::string>& want) {
      for (int k = 0; k < keys + 4; ++k) {
        const std::string key = "Key" + std::to_string(k);
        const auto found = in.find("Busy", key);
        const auto wanted = want.find(key);
        if (found.has_value() != (wanted != want.end())) return false;
        if (found && *found != wanted->second) return false;
      }
      return in.find("other", "KEEP").value_or("<missing>") == "1";
    };
    IniDocument document = IniDocument::Parse(text);
    std::map<std::string, std::string> atHalf;
    std::optional<IniDocument> half;
    unsigned seed = 12345;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int step = 0; step < 4000; ++step) {
      const std::string key = "Key" + std::to_string(next() % (keys + 4));
      if (next() % 5 == 0) {
        ASSERT_EQ(document.remove("Busy", key), expected.erase(key) == 1) << step;
      } else {
        // Each value starts with a letter found nowhere else in it, so a value that spills over
        // into the next one shows.
        std::string value = "v";
        for (size_t length = next() % 300; value.size() < length;) {
          value += std::to_string(step) + ",";
        }
        value.resize(next() % (value.size() + 1));
        document.set("Busy", key, value);
        expected[key] = value;
      }
      ASSERT_TRUE(holds(document, expected)) << keys << " keys, step " << step;
      if (step == 2000) {
        half = document;
        atHalf = expected;
      }
    }
    EXPECT_TRUE(holds(IniDocument::Parse(document.Serialize()), expected)) << keys << " keys";
    EXPECT_TRUE(holds(*half, atHalf)) << keys << " keys: the copy taken halfway";
  }
}

}  // namespace
}  // namespace rlu::channel
