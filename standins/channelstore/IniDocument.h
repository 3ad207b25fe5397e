// The channel file as sections of keys. Text is parsed the way Windows' profile functions read
// it (names without case, white space around names and values dropped, one pair of quotes around
// a value dropped), and values are written so that those functions give back their exact bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rlu::channel {

class IniDocument {
 public:
  // `text` is kept, shared with whoever else holds it: the parse points into it.
  static IniDocument Parse(std::shared_ptr<const std::string> text);
  static IniDocument Parse(std::string_view text);
  std::string Serialize() const;

  // The value of the first `key` in the first `section`, or nothing when either is missing. The
  // view is good until the document changes.
  std::optional<std::string_view> find(std::string_view section, std::string_view key) const;
  // Both answer whether the document changed.
  bool set(std::string_view section, std::string_view key, std::string_view value);
  bool remove(std::string_view section, std::string_view key);

 private:
  // A key and its value, or any other line (comment, blank, stray text), kept as it was so a
  // rewrite loses nothing a person put into the file. Its texts are ranges of the parsed text,
  // or, once made or changed here, of its section's own text: a line costs a few numbers, not
  // strings of its own, which is what lets a file of many channels be held small and parsed
  // without an allocation per line.
  struct Line {
    std::uint32_t keyAt = 0;
    std::uint32_t keyLength = 0;
    // For a line that is no key: the whole line.
    std::uint32_t valueAt = 0;
    std::uint32_t valueLength = 0;
    enum class Kind : std::uint8_t { kText, kEntry, kErased } kind = Kind::kText;
    bool keyOwn = false;
    bool valueOwn = false;
    // A key of ASCII letters folds without the code page, so it is compared as it stands.
    bool asciiKey = true;

    bool isEntry() const noexcept { return kind == Kind::kEntry; }
  };
  // Looks up folded names without making a string of each.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept {
      return std::hash<std::string_view>()(name);
    }
  };
  using Index = std::unordered_map<std::string, size_t, NameHash, std::equal_to<>>;
  static constexpr size_t kNoLine = static_cast<size_t>(-1);

  struct Section {
    std::string name;
    bool hasHeader = true;
    // A key written twice in the file: its lookups and removals walk the lines.
    bool duplicateKeys = false;
    std::vector<Line> lines;
    // The texts of lines made or changed since the parse, and how much of it lines still use:
    // it is packed again once most of it is left over.
    std::string own;
    size_t ownInUse = 0;
    // The last key's line, kNoLine for none: new keys go after it.
    size_t lastEntry = kNoLine;
    // Folded key -> line, for sections too long to walk on every lookup (the channel list).
    std::unique_ptr<Index> keys;

    Section() = default;
    Section(const Section& other);
  };

  std::string_view keyOf(const Section& section, const Line& line) const noexcept;
  std::string_view valueOf(const Section& section, const Line& line) const noexcept;
  bool keyMatches(const Section& section, const Line& line, std::string_view foldedKey) const;
  // The line of the first `foldedKey` in `section`, or kNoLine.
  size_t findLine(const Section& section, std::string_view foldedKey) const;
  void indexIfLong(Section& section) const;
  void rebuildIndex(Section& section) const;
  // Points `line`'s value (or key) at `text`, in the section's own text.
  static void putValue(Section& section, Line& line, std::string_view text);
  static void putKey(Section& section, Line& line, std::string_view text);
  // Appends `text` to the section's own text and points the range at it.
  static void appendOwn(Section& section, std::string_view text, std::uint32_t* at,
                        std::uint32_t* length, bool* own);
  static void forgetOwnTexts(Section& section, const Line& line) noexcept;
  void packIfWasteful(Section& section) const;

  const Section* findSection(std::string_view name) const;
  // The position of the section of that folded name, or kNoLine.
  size_t sectionPosition(std::string_view foldedName) const;
  // The section at `position` to change, or a new one named `name` for kNoLine; a section shared
  // with copies is copied first, one held by this document alone is changed where it is.
  Section& writableSection(std::string_view name, std::string_view foldedName, size_t position);

  // The text the document was parsed from; every copy shares it with the original.
  std::shared_ptr<const std::string> source_;
  // Copies of a document share their sections until one of them changes a section, so the copy
  // a writer makes of a file of a thousand channels costs little. Only a document itself hands
  // out new references to its sections, so a count of one means no copy shares it.
  std::vector<std::shared_ptr<Section>> sections_;
  size_t textSize_ = 0;
  // A file saved by an editor as UTF-8 may start with a byte order mark; Windows skips it, and
  // a rewrite keeps it.
  bool byteOrderMark_ = false;
  // Folded name -> position of its first section; readers of duplicate sections see the first.
  // Shared between copies like the sections; a copy that adds a section while it shares the
  // index copies it first.
  std::shared_ptr<Index> index_ = std::make_shared<Index>();
};

// `name` in one case, so names differing only in case compare equal as they do for Windows.
std::string FoldCase(std::string_view name);

// The same for a lookup: short names are folded in place, without an allocation.
class FoldedName {
 public:
  explicit FoldedName(std::string_view name);
  FoldedName(const FoldedName&) = delete;
  FoldedName& operator=(const FoldedName&) = delete;
  std::string_view view() const noexcept { return view_; }

 private:
  char inline_[128];
  std::string long_;
  std::string_view view_;
};
// A value as the file holds it.
std::string EncodeValue(std::string_view value);
// The white space Windows drops around names and values.
bool IsProfileSpace(char c);

}  // namespace rlu::channel
