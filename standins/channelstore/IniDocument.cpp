#include "IniDocument.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace rlu::channel {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Sections up to this many lines are walked; longer ones keep an index of their keys, so a
// lookup or an append costs the same at any size without every channel's section paying for a
// map of its twenty keys.
constexpr size_t kIndexedSectionLines = 32;
// What a section made by a write starts with: a new channel's section holds a dozen keys.
constexpr size_t kNewSectionLines = 16;
constexpr size_t kNewSectionText = 256;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsProfileSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsProfileSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Windows drops one pair of matching quotes around a value.
bool HasQuotePair(std::string_view text) {
  return text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front();
}

bool NeedsQuotes(std::string_view value) {
  return !value.empty() &&
         (IsProfileSpace(value.front()) || IsProfileSpace(value.back()) || HasQuotePair(value));
}

}  // namespace

bool IsProfileSpace(char c) {
  // Ctrl-Z counts as space for the profile reader (a DOS end-of-file mark). Nothing above 0x7f
  // does: 0xA0 is a letter's trail byte in double-byte code pages, and Windows keeps it.
  return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1a;
}

namespace {

void FoldInPlace(char* text, size_t size) {
  const bool ascii =
      std::all_of(text, text + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    for (char* c = text; c != text + size; ++c) {
      if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
  } else if (size) {
    ::CharUpperBuffA(text, static_cast<DWORD>(size));
  }
}

}  // namespace

std::string FoldCase(std::string_view name) {
  std::string folded(name);
  FoldInPlace(folded.data(), folded.size());
  return folded;
}

FoldedName::FoldedName(std::string_view name) {
  if (name.size() <= sizeof(inline_)) {
    std::copy(name.begin(), name.end(), inline_);
    FoldInPlace(inline_, name.size());
    view_ = std::string_view(inline_, name.size());
  } else {
    long_ = FoldCase(name);
    view_ = long_;
  }
}

std::string EncodeValue(std::string_view value) {
  if (!NeedsQuotes(value)) return std::string(value);
  std::string quoted;
  quoted.reserve(value.size() + 2);
  quoted += '"';
  quoted += value;
  quoted += '"';
  return quoted;
}

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::uint32_t Length(std::string_view text) { return static_cast<std::uint32_t>(text.size()); }

}  // namespace

IniDocument IniDocument::Parse(std::string_view text) {
  return Parse(std::make_shared<const std::string>(text));
}

IniDocument IniDocument::Parse(std::shared_ptr<const std::string> source) {
  IniDocument document;
  const std::string_view text = source ? std::string_view(*source) : std::string_view();
  document.source_ = std::move(source);
  document.textSize_ = text.size();
  // The store reads files of at most 64 MiB, so every range fits the line's 32-bit numbers.
  const auto at = [&text](std::string_view part) {
    return static_cast<std::uint32_t>(part.data() - text.data());
  };
  size_t start = 0;
  if (text.starts_with(kByteOrderMark)) {
    document.byteOrderMark_ = true;
    start = kByteOrderMark.size();
  }
  Index index;
  // The lines of the section being read; each section then gets exactly its own, so a parse
  // leaves no half-used buffers behind.
  std::vector<Line> lines;
  Section* section = nullptr;
  const auto closeSection = [&] {
    if (!section) return;
    section->lines.assign(lines.begin(), lines.end());
    lines.clear();
    document.rebuildIndex(*section);
  };
  const auto openSection = [&](std::string_view name, bool hasHeader) {
    closeSection();
    auto made = std::make_shared<Section>();
    made->name = std::string(name);
    made->hasHeader = hasHeader;
    if (hasHeader) index.emplace(FoldCase(name), document.sections_.size());
    section = made.get();
    document.sections_.push_back(std::move(made));
  };
  while (start < text.size()) {
    // Windows ends a line at CR, LF or CR LF; a file of CR-only lines must not read as one line,
    // or its rewrite would drop what follows the last "]".
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = text.substr(end).starts_with("\r\n") ? end + 2 : end + 1;

    const std::string_view trimmed = Trim(line);
    const size_t close = trimmed.rfind(']');
    if (!trimmed.empty() && trimmed.front() == '[' && close != std::string_view::npos) {
      openSection(Trim(trimmed.substr(1, close - 1)), true);
      continue;
    }
    // Windows ignores keys above the first header; they are kept as text all the same.
    if (!section) openSection({}, false);
    Line entry;
    const size_t equals = trimmed.find('=');
    const std::string_view key =
        equals == std::string_view::npos ? std::string_view() : Trim(trimmed.substr(0, equals));
    if (section->hasHeader && !key.empty() && key.front() != ';') {
      std::string_view value = Trim(trimmed.substr(equals + 1));
      if (HasQuotePair(value)) value = value.substr(1, value.size() - 2);
      entry.kind = Line::Kind::kEntry;
      entry.keyAt = at(key);
      entry.keyLength = Length(key);
      entry.asciiKey = IsAscii(key);
      entry.valueAt = at(value);
      entry.valueLength = Length(value);
    } else {
      entry.valueAt = at(line);
      entry.valueLength = Length(line);
    }
    lines.push_back(entry);
  }
  closeSection();
  document.index_ = std::make_shared<Index>(std::move(index));
  return document;
}

std::string IniDocument::Serialize() const {
  std::string text;
  text.reserve(textSize_ + 1024);
  if (byteOrderMark_) text += kByteOrderMark;
  for (const auto& section : sections_) {
    if (section->hasHeader) {
      text += '[';
      text += section->name;
      text += "]\r\n";
    }
    for (const Line& line : section->lines) {
      if (line.kind == Line::Kind::kErased) continue;
      const std::string_view value = valueOf(*section, line);
      if (line.isEntry()) {
        text += keyOf(*section, line);
        text += '=';
        if (NeedsQuotes(value)) {
          text += '"';
          text += value;
          text += '"';
        } else {
          text += value;
        }
      } else {
        text += value;
      }
      text += "\r\n";
    }
  }
  return text;
}

std::string_view IniDocument::keyOf(const Section& section, const Line& line) const noexcept {
  const char* base = line.keyOwn ? section.own.data() : source_->data();
  return std::string_view(base + line.keyAt, line.keyLength);
}

std::string_view IniDocument::valueOf(const Section& section, const Line& line) const noexcept {
  if (line.valueLength == 0) return {};
  const char* base = line.valueOwn ? section.own.data() : source_->data();
  return std::string_view(base + line.valueAt, line.valueLength);
}

bool IniDocument::keyMatches(const Section& section, const Line& line,
                             std::string_view foldedKey) const {
  if (!line.isEntry()) return false;
  const std::string_view key = keyOf(section, line);
  if (!line.asciiKey) return FoldCase(key) == foldedKey;
  if (key.size() != foldedKey.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    const char c = key[i] >= 'a' && key[i] <= 'z' ? static_cast<char>(key[i] - 'a' + 'A') : key[i];
    if (c != foldedKey[i]) return false;
  }
  return true;
}

const IniDocument::Section* IniDocument::findSection(std::string_view name) const {
  const FoldedName folded(name);
  const size_t position = sectionPosition(folded.view());
  return position == kNoLine ? nullptr : sections_[position].get();
}

IniDocument::Section::Section(const Section& other)
    : name(other.name),
      hasHeader(other.hasHeader),
      duplicateKeys(other.duplicateKeys),
      lines(other.lines),
      own(other.own),
      ownInUse(other.ownInUse),
      lastEntry(other.lastEntry),
      keys(other.keys ? std::make_unique<Index>(*other.keys) : nullptr) {}

size_t IniDocument::findLine(const Section& section, std::string_view foldedKey) const {
  if (section.keys && !section.duplicateKeys) {
    const auto found = section.keys->find(foldedKey);
    return found == section.keys->end() ? kNoLine : found->second;
  }
  for (size_t i = 0; i < section.lines.size(); ++i) {
    if (keyMatches(section, section.lines[i], foldedKey)) return i;
  }
  return kNoLine;
}

void IniDocument::indexIfLong(Section& section) const {
  if (!section.keys && !section.duplicateKeys && section.lines.size() > kIndexedSectionLines) {
    rebuildIndex(section);
  }
}

void IniDocument::rebuildIndex(Section& section) const {
  section.keys.reset();
  section.duplicateKeys = false;
  section.lastEntry = kNoLine;
  const std::vector<Line>& lines = section.lines;
  if (lines.size() <= kIndexedSectionLines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].isEntry()) section.lastEntry = i;
    }
    return;
  }
  auto index = std::make_unique<Index>();
  index->reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].isEntry()) continue;
    section.lastEntry = i;
    if (!index->emplace(FoldCase(keyOf(section, lines[i])), i).second) {
      section.duplicateKeys = true;
    }
  }
  // A file a person edited may hold a key twice; such a section is walked, as Windows does.
  if (!section.duplicateKeys) section.keys = std::move(index);
}

void IniDocument::putValue(Section& section, Line& line, std::string_view text) {
  // A value that fits where this line's own value was takes its place (memmove: the new value
  // may be a view of the old one), so a key set over and over does not grow the section.
  if (line.valueOwn && text.size() <= line.valueLength) {
    std::memmove(section.own.data() + line.valueAt, text.data(), text.size());
    section.ownInUse -= line.valueLength - text.size();
    line.valueLength = Length(text);
    return;
  }
  if (line.valueOwn) section.ownInUse -= line.valueLength;
  appendOwn(section, text, &line.valueAt, &line.valueLength, &line.valueOwn);
}

void IniDocument::putKey(Section& section, Line& line, std::string_view text) {
  appendOwn(section, text, &line.keyAt, &line.keyLength, &line.keyOwn);
}

void IniDocument::appendOwn(Section& section, std::string_view text, std::uint32_t* at,
                            std::uint32_t* length, bool* own) {
  *at = static_cast<std::uint32_t>(section.own.size());
  section.own.append(text);
  section.ownInUse += text.size();
  *length = Length(text);
  *own = true;
}

void IniDocument::forgetOwnTexts(Section& section, const Line& line) noexcept {
  if (line.keyOwn) section.ownInUse -= line.keyLength;
  if (line.valueOwn) section.ownInUse -= line.valueLength;
}

void IniDocument::packIfWasteful(Section& section) const {
  constexpr size_t kSmallOwnText = 1024;
  if (section.own.size() <= kSmallOwnText || section.own.size() <= 2 * section.ownInUse) return;
  std::string packed;
  packed.reserve(section.ownInUse);
  const auto move = [&](std::uint32_t& at, std::uint32_t length) {
    const size_t from = at;
    at = static_cast<std::uint32_t>(packed.size());
    packed.append(section.own, from, length);
  };
  for (Line& line : section.lines) {
    if (line.keyOwn) move(line.keyAt, line.keyLength);
    if (line.valueOwn) move(line.valueAt, line.valueLength);
  }
  section.own.swap(packed);
  section.ownInUse = section.own.size();
}

size_t IniDocument::sectionPosition(std::string_view foldedName) const {
  const auto found = index_->find(foldedName);
  return found == index_->end() ? kNoLine : found->second;
}

IniDocument::Section& IniDocument::writableSection(std::string_view name,
                                                   std::string_view foldedName, size_t position) {
  if (position == kNoLine) {
    auto section = std::make_shared<Section>();
    section->name = std::string(name);
    // Room for the keys of a channel's section, so that a new one does not grow its buffers
    // key by key.
    section->lines.reserve(kNewSectionLines);
    section->own.reserve(kNewSectionText);
    Section& made = *section;
    // Only this document can make a new reference to its index, so a count of one is exact.
    if (index_.use_count() > 1) index_ = std::make_shared<Index>(*index_);
    index_->emplace(std::string(foldedName), sections_.size());
    sections_.push_back(std::move(section));
    return made;
  }
  std::shared_ptr<Section>& held = sections_[position];
  if (held.use_count() > 1) held = std::make_shared<Section>(*held);
  return *held;
}

std::optional<std::string_view> IniDocument::find(std::string_view section,
                                                  std::string_view key) const {
  const Section* found = findSection(section);
  if (!found) return std::nullopt;
  const FoldedName folded(key);
  const size_t line = findLine(*found, folded.view());
  if (line == kNoLine) return std::nullopt;
  return valueOf(*found, found->lines[line]);
}

bool IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
  const FoldedName foldedSection(section);
  const FoldedName folded(key);
  const size_t position = sectionPosition(foldedSection.view());
  // A copy of a shared section has its lines where the original has them.
  const size_t line = position == kNoLine ? kNoLine : findLine(*sections_[position], folded.view());
  if (line != kNoLine && valueOf(*sections_[position], sections_[position]->lines[line]) == value) {
    return false;
  }
  Section& target = writableSection(section, foldedSection.view(), position);
  if (line != kNoLine) {
    putValue(target, target.lines[line], value);
    packIfWasteful(target);
    return true;
  }
  Line entry;
  entry.kind = Line::Kind::kEntry;
  entry.asciiKey = IsAscii(key);
  putKey(target, entry, key);
  putValue(target, entry, value);
  // New keys go after the section's last key, so comments and blank lines that close the
  // section stay where they were. Only lines that are no keys move, so the index holds.
  const size_t at = target.lastEntry == kNoLine ? target.lines.size() : target.lastEntry + 1;
  target.lines.insert(target.lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
  target.lastEntry = at;
  if (target.keys) target.keys->emplace(std::string(folded.view()), at);
  indexIfLong(target);
  return true;
}

bool IniDocument::remove(std::string_view section, std::string_view key) {
  const FoldedName foldedSection(section);
  const FoldedName folded(key);
  const size_t position = sectionPosition(foldedSection.view());
  if (position == kNoLine || findLine(*sections_[position], folded.view()) == kNoLine) {
    return false;
  }
  Section& target = writableSection(section, foldedSection.view(), position);
  bool lastRemoved = false;
  const auto erase = [&](size_t i) {
    Line& line = target.lines[i];
    forgetOwnTexts(target, line);
    line = Line{};
    line.kind = Line::Kind::kErased;
    lastRemoved = lastRemoved || i == target.lastEntry;
  };
  if (target.keys) {
    // An indexed section holds each key once.
    const auto found = target.keys->find(folded.view());
    erase(found->second);
    target.keys->erase(found);
  } else {
    for (size_t i = 0; i < target.lines.size(); ++i) {
      if (keyMatches(target, target.lines[i], folded.view())) erase(i);
    }
  }
  if (lastRemoved) {
    while (target.lastEntry != kNoLine && !target.lines[target.lastEntry].isEntry()) {
      target.lastEntry = target.lastEntry == 0 ? kNoLine : target.lastEntry - 1;
    }
  }
  packIfWasteful(target);
  return true;
}

}  // namespace rlu::channel
