#include "ChannelNames.h"

#include <algorithm>
#include <cctype>

namespace rlsvc {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string Decoded(const std::string& value) {
  static const struct {
    const char* entity;
    char character;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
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
    const bool startsWord = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    size_t next = at + name.size();
    while (next < tag.size() && std::isspace(static_cast<unsigned char>(tag[next]))) ++next;
    if (startsWord && next < tag.size() && tag[next] == '=') {
      ++next;
      while (next < tag.size() && std::isspace(static_cast<unsigned char>(tag[next]))) ++next;
      if (next < tag.size() && (tag[next] == '"' || tag[next] == '\'')) {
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

size_t Distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> GuideChannelNames(const std::string& guideText) {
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
    if (Attribute(guideText.substr(at - 1, end - at + 1), "NAME", &name) && !name.empty()) {
      names.push_back(name);
    }
    at = end;
  }
  return names;
}

bool IsKnownName(const std::string& name, const std::vector<std::string>& known) {
  return std::any_of(known.begin(), known.end(), [&](const std::string& candidate) {
    return candidate.size() == name.size() && Distance(name, candidate) == 0;
  });
}

std::string NearestName(const std::string& name, const std::vector<std::string>& known) {
  std::string nearest;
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
