/*
 * Renders times as fixed-width UTC text and reads flags leniently; neither function keeps any
 * state.
 */
#include "ChannelText.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "channelstore/RLUChannelExports.h"

namespace rlu::channel {

void FormatTime(char* buffer, long long time) {
  if (!buffer) return;
  std::tm parts{};
  const __time64_t moment = time;
  // Time 0 passes and gives 1970_01_01_00_00_00, while -1 takes the fallback text, as does a time
  // the conversion rejects.
  if (time < 0 || _gmtime64_s(&parts, &moment) != 0) {
    std::strcpy(buffer, "2000_01_01_01_01_01");
    return;
  }
  std::snprintf(buffer, RLUCHANNEL_TIME_TEXT_SIZE, "%04d_%02d_%02d_%02d_%02d_%02d",
                parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                parts.tm_sec);
}

bool ReadBool(const char* text) {
  return text && (std::strcmp(text, "1") == 0 || _stricmp(text, "true") == 0);
}

}  // namespace rlu::channel
