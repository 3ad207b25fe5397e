/*
 * Collects channel names from a service guide's raw bytes and compares a given name with a list of
 * known ones. The bytes are first brought to UTF-8; SERVICE start tags are then found by plain
 * text search, not by an XML parser, and a tag's NAME value is decoded and converted to the ANSI
 * code page. Two look-ups work on lists in that code page: one tells whether a name is present,
 * the other offers the closest entry within a small edit distance. Nothing is kept between calls.
 */
#include "ChannelNames.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "com/AnsiText.h"

namespace rlsvc {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Asks for the length first, then converts into a buffer of that size. A failed conversion reports
// 0 and so comes back as an empty string; empty input returns early because the API treats a
// length of 0 as an error.
std::wstring Widened(const std::string& bytes, UINT codePage) {
  if (bytes.empty()) return std::wstring();
  const int size =
      ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(size > 0 ? size : 0, L'\0');
  if (size > 0) {
    ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                          size);
  }
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? size : 0, '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                          nullptr, nullptr);
  }
  return utf8;
}

// The guide as UTF-8: from UTF-16 with its byte order mark, from a declared Latin-1 or Windows
// code page, else as it is (UTF-8, with or without its mark).
std::string AsUtf8(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // Leaves out the two mark bytes. The division drops an odd last byte, so 7 bytes give (7 - 2)
    // / 2 = 2 units and the loop stays within the input.
    std::wstring wide((bytes.size() - 2) / 2, L'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
      wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                     static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    }
    return Utf8(wide);
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  // Without a closing ?> the declaration is empty, neither search below matches and the bytes go
  // back unchanged.
  const size_t declarationEnd = bytes.find("?>");
  std::string declaration =
      bytes.substr(0, declarationEnd == std::string::npos ? 0 : declarationEnd);
  for (char& c : declaration) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (declaration.find("iso-8859-1") != std::string::npos) return Utf8(Widened(bytes, 28591));
  const size_t windows = declaration.find("windows-");
  if (windows != std::string::npos) {
    // Past the 8 characters of "windows-", atoi reads digits up to the closing quote: windows-1252
    // gives 1252. No digits give 0, and the bytes are then kept as they are.
    const UINT codePage = static_cast<UINT>(std::atoi(declaration.c_str() + windows + 8));
    if (codePage) return Utf8(Widened(bytes, codePage));
  }
  return bytes;
}

// The UTF-8 form of a character reference's code point.
std::string CodePointUtf8(unsigned long point) {
  // Stays empty for 0 and for points above 0x10FFFF, so such a reference vanishes from the text.
  std::wstring wide;
  if (point >= 0x10000 && point <= 0x10FFFF) {
    // Splits the point into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D
    // and 0xDE00.
    point -= 0x10000;
    wide += static_cast<wchar_t>(0xD800 + (point >> 10));
    wide += static_cast<wchar_t>(0xDC00 + (point & 0x3FF));
  } else if (point > 0 && point < 0x10000) {
    wide += static_cast<wchar_t>(point);
  }
  return Utf8(wide);
}

// Goes once from left to right and does not look again at what it has written, so &amp;lt; ends as
// the text &lt; and is not decoded twice. An ampersand that starts no known entity is copied as it
// stands.
std::string Decoded(const std::string& value) {
  static const struct {
    const char* entity;
    char character;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value.compare(i, 2, "&#") == 0) {
      const size_t end = value.find(';', i);
      if (end != std::string::npos) {
        // &#x41; skips 3 characters and reads base 16, &#65; skips 2 and reads base 10; both give
        // A. strtoul stops at the semicolon.
        const bool hex = i + 2 < value.size() && (value[i + 2] == 'x' || value[i + 2] == 'X');
        text +=
            CodePointUtf8(std::strtoul(value.c_str() + i + (hex ? 3 : 2), nullptr, hex ? 16 : 10));
        i = end;
        continue;
      }
    }
    bool replaced = false;
    for (const auto& entity : kEntities) {
      const std::string name = entity.entity;
      if (value.compare(i, name.size(), name) == 0) {
        text += entity.character;
        i += name.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) text += value[i];
  }
  return text;
}

// The value of the attribute in the tag text (from after the element name to its end).
bool Attribute(const std::string& tag, const std::string& name, std::string* value) {
  size_t at = 0;
  while ((at = tag.find(name, at)) != std::string::npos) {
    // White space must stand before the name, so that DISPLAYNAME does not pass for NAME.
    const bool startsWord = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    size_t next = at + name.size();
    while (next < tag.size() && std::isspace(static_cast<unsigned char>(tag[next]))) ++next;
    if (startsWord && next < tag.size() && tag[next] == '=') {
      ++next;
      while (next < tag.size() && std::isspace(static_cast<unsigned char>(tag[next]))) ++next;
      if (next < tag.size() && (tag[next] == '"' || tag[next] == '\'')) {
        // The value ends at the same kind of quote that opened it, so the other kind may appear
        // inside.
        const size_t end = tag.find(tag[next], next + 1);
        if (end == std::string::npos) return false;
        *value = Decoded(tag.substr(next + 1, end - next - 1));
        return true;
      }
    }
    at += name.size();
  }
  return false;
}

// Edit distance without case, kept in one row: after round i, row[j] is the number of edits
// between the first i characters of `a` and the first j of `b`. "tax" and "tex" give 1.
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous round's row[j - 1], which the inner loop has already overwritten when it
    // needs it.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min(
          {row[j] + 1, row[j - 1] + 1, diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> GuideChannelNames(const std::string& guideBytes) {
  const std::string guideText = AsUtf8(guideBytes);
  std::vector<std::string> names;
  const std::string element = "<SERVICE";
  size_t at = 0;
  while ((at = guideText.find(element, at)) != std::string::npos) {
    at += element.size();
    // <SERVICEGUIDE> is the document element, not a service.
    if (at >= guideText.size() || !std::isspace(static_cast<unsigned char>(guideText[at]))) {
      continue;
    }
    const size_t end = guideText.find('>', at);
    if (end == std::string::npos) break;
    std::string name;
    // The slice runs from the last letter of the element name to just before the '>', so the white
    // space that Attribute wants before a name is inside it.
    if (Attribute(guideText.substr(at - 1, end - at + 1), "NAME", &name) && !name.empty()) {
      const std::wstring wide = Widened(name, CP_UTF8);
      if (rlu::IsAnsiRepresentable(wide.data(), wide.size())) {
        names.push_back(rlu::AnsiFromWide(wide.data(), wide.size()).str());
      }
    }
    at = end;
  }
  return names;
}

bool IsKnownName(const std::string& name, const std::vector<std::string>& known) {
  // Without case as the service manager compares names: code unit by code unit, ordinal.
  const std::wstring wide = rlu::WideFromAnsi(name);
  return std::any_of(known.begin(), known.end(), [&](const std::string& candidate) {
    const std::wstring other = rlu::WideFromAnsi(candidate);
    return ::CompareStringOrdinal(wide.data(), static_cast<int>(wide.size()), other.data(),
                                  static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
  });
}

std::string NearestName(const std::string& name, const std::vector<std::string>& known) {
  std::string nearest;
  // One more than the edits allowed, as the test below is strict. A name of up to 5 characters
  // allows 1 edit, a longer one 2: "sprots" has 6, starts at 3 and finds "sports" at distance 2.
  // Among equally near names the first wins.
  size_t best = std::max<size_t>(1, std::min<size_t>(2, name.size() / 3)) + 1;
  for (const std::string& candidate : known) {
    const size_t distance = Distance(name, candidate);
    if (distance < best) {
      best = distance;
      nearest = candidate;
    }
  }
  return nearest;
}

}  // namespace rlsvc
