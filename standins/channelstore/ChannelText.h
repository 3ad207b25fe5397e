// The store's texts for times and booleans.
#pragma once

namespace rlu::channel {

// "YYYY_MM_DD_HH_MM_SS" in UTC into `buffer` (at least 272 bytes); a time that has no such text
// (before 1970 or past the calendar's range) is written as the text that means never.
void FormatTime(char* buffer, long long time);
// True for "1" and for "true" in any case; false for anything else, null included.
bool ReadBool(const char* text);

}  // namespace rlu::channel
