/*
 * Builds the names numbered values are kept under: "Weather" gives section "Weather|Attributes",
 * and 34 gives key "34".
 */
#include "ReservedSections.h"

#include <cstring>

namespace rlu::channel {

static_assert(kAttributeSuffixLength == std::char_traits<char>::length("|Attributes"));

std::string AttributeSection(const char* channel) {
  return std::string(channel) + kAttributeSuffix;
}

std::string NumberKey(int number) { return std::to_string(number); }

}  // namespace rlu::channel
