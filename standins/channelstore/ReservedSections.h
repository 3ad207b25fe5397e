// Where the store keeps its numbered values. Information numbers go to section
// "RLChannel|Info" and the attributes of channel C to section "C|Attributes", each under its
// number in decimal. Every name holding "|" is reserved: a channel name is also one plain path
// component, which cannot hold "|", and the profile-string calls refuse sections holding it, so
// no channel section, "ChannelList" or "ChannelInfo" can ever meet these sections. The names
// stay plain INI sections, readable by Windows' profile functions and by a person.
#pragma once

#include <cstddef>
#include <string>

namespace rlu::channel {

constexpr char kReservedMark = '|';
constexpr const char* kInfoSection = "RLChannel|Info";
constexpr const char* kAttributeSuffix = "|Attributes";
constexpr std::size_t kAttributeSuffixLength = 11;

std::string AttributeSection(const char* channel);
std::string NumberKey(int number);

}  // namespace rlu::channel
