// The channel file as sections of keys. Text is parsed the way Windows' profile functions read
// it (names without case, white space around names and values dropped, one pair of quotes around
// a value dropped), and values are written so that those functions give back their exact bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rlu::channel {

class IniDocument {
 public:
  static IniDocument Parse(std::string_view text);
  std::string Serialize() const;

  // The value of the first `key` in the first `section`, or null when either is missing.
  const std::string* find(std::string_view section, std::string_view key) const;
  // Both answer whether the document changed.
  bool set(std::string_view section, std::string_view key, std::string_view value);
  bool remove(std::string_view section, std::string_view key);

 private:
  // A key and its value, or any other line (comment, blank, stray text), kept as it was so a
  // rewrite loses nothing a person put into the file.
  struct Line {
    bool isEntry = false;
    // A removed key: kept in place until the next rewrite, so no later position moves.
    bool erased = false;
    std::string key;
    std::string foldedKey;
    std::string value;
    std::string raw;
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
    std::vector<Line> lines;
    // The last key's line, kNoLine for none: new keys go after it.
    size_t lastEntry = kNoLine;
    // A key written twice in the file: its lookups and removals walk the lines.
    bool duplicateKeys = false;
    // Folded key -> line, for sections too long to walk on every lookup (the channel list).
    std::unique_ptr<Index> keys;

    Section() = default;
    Section(const Section& other);
    const Line* findLine(std::string_view foldedKey) const;
    void indexIfLong();
    void rebuildIndex();
  };

  const Section* findSection(std::string_view name) const;
  // The section to change, made if missing; a section shared with copies is copied first, one
  // held by this document alone is changed where it is.
  Section& writableSection(std::string_view name);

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
// A value as the file holds it, and back.
std::string EncodeValue(std::string_view value);
std::string DecodeValue(std::string_view stored);
// The white space Windows drops around names and values.
bool IsProfileSpace(char c);

}  // namespace rlu::channel
