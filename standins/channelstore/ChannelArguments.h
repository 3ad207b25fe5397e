// The checks every CHANNEL_* call makes on its input before it touches a file. Each answers
// kChannelOk or the result the call returns.
#pragma once

namespace rlu::channel {

// A section name given by a caller. Names that Windows would read back differently (with "]",
// "=", a line break or surrounding white space) are refused, and so are the store's reserved
// sections (ReservedSections.h).
int CheckSection(const char* section);
// A channel whose attributes are asked for: a section name with room for the attribute suffix.
int CheckChannel(const char* channel);
// A key name: the section rules, and no leading ";" or "[", which readers take for a comment or
// a section header.
int CheckKey(const char* key);
// A value to store; null is allowed (it deletes).
int CheckValue(const char* value);
// A buffer to read into.
int CheckBuffer(const char* buffer, unsigned size);

}  // namespace rlu::channel
