/*
 * Replaces the "$..." names in scenario text with the arguments of a command. CheckPlaceholders
 * refuses unknown names when the scenario is parsed; FillPlaceholders and FillNumber later produce
 * the final text or number for one command. Checking and filling text both find names through
 * Match, so they agree on what counts as a placeholder.
 */
#include "Placeholders.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace rld {
namespace {

// The order is tied to the case numbers in Value: a name added or moved here needs the same change
// there.
const char* const kNames[] = {"$version", "$flavor", "$appPath", "$channel", "$mode"};

std::string Value(size_t index, const CommandArguments& args) {
  switch (index) {
    case 0:
      return std::to_string(args.version);
    case 1:
      return args.flavor;
    case 2:
      return args.appPath;
    case 3:
      return args.channel;
    default:
      return std::to_string(args.mode);
  }
}

// The placeholder starting at `pos`, as an index into kNames; -1 for none. The longest name
// that matches wins, and none of them is a prefix of another.
int Match(const std::string& text, size_t pos) {
  for (size_t i = 0; i < std::size(kNames); ++i) {
    if (text.compare(pos, std::char_traits<char>::length(kNames[i]), kNames[i]) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

bool CheckPlaceholders(const std::string& text, std::string* problem) {
  for (size_t pos = text.find('$'); pos != std::string::npos; pos = text.find('$', pos)) {
    if (text.compare(pos, 2, "$$") == 0) {
      // Skips both characters, so "$$version" is the literal text "$version" and not a
      // placeholder.
      pos += 2;
      continue;
    }
    const int match = Match(text, pos);
    if (match < 0) {
      *problem = "unknown placeholder in '" + text +
                 "' ($version, $flavor, $appPath, $channel, $mode; $$ for $)";
      return false;
    }
    pos += std::char_traits<char>::length(kNames[match]);
  }
  return true;
}

bool IsNumericPlaceholder(const std::string& text) { return text == "$version" || text == "$mode"; }

std::string FillPlaceholders(const std::string& text, const CommandArguments& args) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    if (text[pos] != '$') {
      out += text[pos++];
      continue;
    }
    if (text.compare(pos, 2, "$$") == 0) {
      out += '$';
      pos += 2;
      continue;
    }
    const int match = Match(text, pos);
    if (match < 0) {
      out += text[pos++];
      continue;
    }
    // The value goes straight to the output and is not scanned again, so a "$" inside an argument
    // stays as it is. With flavor "retail", "$flavor-$$5" becomes "retail-$5".
    out += Value(static_cast<size_t>(match), args);
    pos += std::char_traits<char>::length(kNames[match]);
  }
  return out;
}

long FillNumber(const std::string& text, const CommandArguments& args) {
  if (text == "$version") return args.version;
  if (text == "$mode") return args.mode;
  // The parser let only 32-bit values through: decimal, negative or 0x hex bits.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // Parsing in 64 bits keeps 0x8004F100 whole, where a 32-bit long would saturate at 0x7FFFFFFF;
  // the casts then keep its bits as a negative long.
  const long long value = std::strtoll(text.c_str(), nullptr, hex ? 16 : 10);
  return static_cast<long>(static_cast<uint32_t>(value));
}

}  // namespace rld
