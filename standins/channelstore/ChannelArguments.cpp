/*
 * Checks names, values and buffers, answering kChannelOk or the reason for refusal. CheckName
 * holds the rules that sections, channels and keys share, and each caller adds its own.
 */
#include "ChannelArguments.h"

#include <cstring>
#include <string_view>

#include "IniDocument.h"
#include "ReservedSections.h"
#include "channelstore/RLUChannelExports.h"
#include "paths/PathText.h"

namespace rlu::channel {
namespace {

int CheckName(const char* name, size_t maxLength) {
  if (!name || !*name) return kChannelInvalidArgument;
  const std::string_view text(name);
  if (text.size() > maxLength) return kChannelTooLong;
  // By character: under a double-byte code page "]" may be the second byte of a character
  // (0x83 0x5D), which ends no section name.
  if (*rlu::FindCharacter(name, "]=\r\n")) return kChannelInvalidArgument;
  // The name is not empty here, so front and back are valid.
  if (IsProfileSpace(text.front()) || IsProfileSpace(text.back())) return kChannelInvalidArgument;
  return kChannelOk;
}

bool HoldsReservedMark(const char* name) {
  // FindCharacter takes a terminated set and, when nothing matches, points at the name's closing
  // zero.
  const char mark[] = {kReservedMark, '\0'};
  return *rlu::FindCharacter(name, mark) != '\0';
}

}  // namespace

int CheckSection(const char* section) {
  const int checked = CheckName(section, RLUCHANNEL_MAX_NAME_LENGTH);
  if (checked != kChannelOk) return checked;
  return HoldsReservedMark(section) ? kChannelInvalidArgument : kChannelOk;
}

int CheckChannel(const char* channel) {
  // Leaves room for the suffix, so the channel name with it still fits the limit.
  const int checked = CheckName(channel, RLUCHANNEL_MAX_NAME_LENGTH - kAttributeSuffixLength);
  if (checked != kChannelOk) return checked;
  return HoldsReservedMark(channel) ? kChannelInvalidArgument : kChannelOk;
}

int CheckKey(const char* key) {
  const int checked = CheckName(key, RLUCHANNEL_MAX_NAME_LENGTH);
  if (checked != kChannelOk) return checked;
  // At the start of an ini line these open a comment or a section, so such a key could not be read
  // back.
  return key[0] == ';' || key[0] == '[' ? kChannelInvalidArgument : kChannelOk;
}

int CheckValue(const char* value) {
  if (!value) return kChannelOk;
  const std::string_view text(value);
  if (text.size() > RLUCHANNEL_MAX_VALUE_LENGTH) return kChannelTooLong;
  // A byte search is enough, since \r and \n are never the second byte of a double-byte character.
  return text.find_first_of("\r\n") == std::string_view::npos ? kChannelOk
                                                              : kChannelInvalidArgument;
}

int CheckBuffer(const char* buffer, unsigned size) {
  return buffer && size ? kChannelOk : kChannelInvalidArgument;
}

}  // namespace rlu::channel
