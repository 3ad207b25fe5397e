#include "IniDocument.h"

#include <windows.h>

#include <algorithm>

namespace rlu::channel {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Sections up to this many lines are walked; longer ones keep an index of their keys, so a
// lookup or an append costs the same at any size without every channel's section paying for a
// map of its twenty keys.
constexpr size_t kIndexedSectionLines = 32;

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

std::string DecodeValue(std::string_view stored) {
  std::string_view value = Trim(stored);
  if (HasQuotePair(value)) value = value.substr(1, value.size() - 2);
  return std::string(value);
}

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument document;
  document.textSize_ = text.size();
  if (text.starts_with(kByteOrderMark)) {
    document.byteOrderMark_ = true;
    text.remove_prefix(kByteOrderMark.size());
  }
  std::vector<Section> sections;
  Index index;
  size_t start = 0;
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
      Section section;
      section.name = std::string(Trim(trimmed.substr(1, close - 1)));
      index.emplace(FoldCase(section.name), sections.size());
      sections.push_back(std::move(section));
      continue;
    }
    if (sections.empty()) {
      // Windows ignores keys above the first header; they are kept as text all the same.
      Section preamble;
      preamble.hasHeader = false;
      sections.push_back(std::move(preamble));
    }
    Line entry;
    const size_t equals = trimmed.find('=');
    const std::string_view key =
        equals == std::string_view::npos ? std::string_view() : Trim(trimmed.substr(0, equals));
    if (sections.back().hasHeader && !key.empty() && key.front() != ';') {
      entry.isEntry = true;
      entry.key = std::string(key);
      entry.foldedKey = FoldCase(key);
      entry.value = DecodeValue(trimmed.substr(equals + 1));
    } else {
      entry.raw = std::string(line);
    }
    if (entry.isEntry) sections.back().lastEntry = sections.back().lines.size();
    sections.back().lines.push_back(std::move(entry));
  }
  document.index_ = std::make_shared<Index>(std::move(index));
  document.sections_.reserve(sections.size());
  for (Section& section : sections) {
    section.rebuildIndex();
    document.sections_.push_back(std::make_shared<Section>(std::move(section)));
  }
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
      if (line.erased) continue;
      if (!line.isEntry) {
        text += line.raw;
      } else {
        text += line.key;
        text += '=';
        const std::string_view value = line.value;
        if (NeedsQuotes(value)) {
          text += '"';
          text += value;
          text += '"';
        } else {
          text += value;
        }
      }
      text += "\r\n";
    }
  }
  return text;
}

const IniDocument::Section* IniDocument::findSection(std::string_view name) const {
  const FoldedName folded(name);
  const auto found = index_->find(folded.view());
  return found == index_->end() ? nullptr : sections_[found->second].get();
}

IniDocument::Section::Section(const Section& other)
    : name(other.name),
      hasHeader(other.hasHeader),
      lines(other.lines),
      lastEntry(other.lastEntry),
      duplicateKeys(other.duplicateKeys),
      keys(other.keys ? std::make_unique<Index>(*other.keys) : nullptr) {}

const IniDocument::Line* IniDocument::Section::findLine(std::string_view foldedKey) const {
  if (keys && !duplicateKeys) {
    const auto found = keys->find(foldedKey);
    return found == keys->end() ? nullptr : &lines[found->second];
  }
  for (const Line& line : lines) {
    if (line.isEntry && line.foldedKey == foldedKey) return &line;
  }
  return nullptr;
}

void IniDocument::Section::indexIfLong() {
  if (!keys && !duplicateKeys && lines.size() > kIndexedSectionLines) rebuildIndex();
}

void IniDocument::Section::rebuildIndex() {
  keys.reset();
  duplicateKeys = false;
  lastEntry = kNoLine;
  if (lines.size() <= kIndexedSectionLines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].isEntry) lastEntry = i;
    }
    return;
  }
  auto index = std::make_unique<Index>();
  index->reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].isEntry) continue;
    lastEntry = i;
    if (!index->emplace(lines[i].foldedKey, i).second) duplicateKeys = true;
  }
  // A file a person edited may hold a key twice; such a section is walked, as Windows does.
  if (!duplicateKeys) keys = std::move(index);
}

IniDocument::Section& IniDocument::writableSection(std::string_view name) {
  const FoldedName folded(name);
  const auto found = index_->find(folded.view());
  if (found == index_->end()) {
    auto section = std::make_shared<Section>();
    section->name = std::string(name);
    Section& made = *section;
    // Only this document can make a new reference to its index, so a count of one is exact.
    if (index_.use_count() > 1) index_ = std::make_shared<Index>(*index_);
    index_->emplace(std::string(folded.view()), sections_.size());
    sections_.push_back(std::move(section));
    return made;
  }
  std::shared_ptr<Section>& held = sections_[found->second];
  if (held.use_count() > 1) held = std::make_shared<Section>(*held);
  return *held;
}

const std::string* IniDocument::find(std::string_view section, std::string_view key) const {
  const Section* found = findSection(section);
  if (!found) return nullptr;
  const FoldedName folded(key);
  const Line* line = found->findLine(folded.view());
  return line ? &line->value : nullptr;
}

bool IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
  if (const std::string* current = find(section, key); current && *current == value) {
    return false;
  }
  Section& target = writableSection(section);
  const FoldedName folded(key);
  if (const Line* line = target.findLine(folded.view())) {
    const_cast<Line*>(line)->value = std::string(value);
    return true;
  }
  Line entry;
  entry.isEntry = true;
  entry.key = std::string(key);
  entry.foldedKey = std::string(folded.view());
  entry.value = std::string(value);
  // New keys go after the section's last key, so comments and blank lines that close the
  // section stay where they were. Only lines that are no keys move, so the index holds.
  const size_t position = target.lastEntry == kNoLine ? target.lines.size() : target.lastEntry + 1;
  target.lines.insert(target.lines.begin() + static_cast<std::ptrdiff_t>(position),
                      std::move(entry));
  target.lastEntry = position;
  if (target.keys) target.keys->emplace(target.lines[position].foldedKey, position);
  target.indexIfLong();
  return true;
}

bool IniDocument::remove(std::string_view section, std::string_view key) {
  if (!find(section, key)) return false;
  Section& target = writableSection(section);
  const FoldedName folded(key);
  bool lastRemoved = false;
  const auto erase = [&](size_t i) {
    Line& line = target.lines[i];
    line.isEntry = false;
    line.erased = true;
    line.value.clear();
    lastRemoved = lastRemoved || i == target.lastEntry;
  };
  if (target.keys) {
    // An indexed section holds each key once.
    erase(target.keys->find(folded.view())->second);
  } else {
    for (size_t i = 0; i < target.lines.size(); ++i) {
      if (target.lines[i].isEntry && target.lines[i].foldedKey == folded.view()) erase(i);
    }
  }
  if (target.keys) target.keys->erase(std::string(folded.view()));
  if (lastRemoved) {
    while (target.lastEntry != kNoLine && !target.lines[target.lastEntry].isEntry) {
      target.lastEntry = target.lastEntry == 0 ? kNoLine : target.lastEntry - 1;
    }
  }
  return true;
}

}  // namespace rlu::channel
