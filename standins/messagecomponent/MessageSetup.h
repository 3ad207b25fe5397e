// What one installation's messages are: the entries, which one is current, which call fails and
// where the calls are logged. Written by tests (and the demo) under
// HKCU\Software\Brenik\RLUpdate\Messages\<flavor>; see README.md.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace rlm {

// The calls that can be told to fail.
enum class Step {
  None,
  Initialize,
  GetMessages,
  GetCurrentMessage,
  GetItem,
  QueryInterface,
  GetCode,
  GetHiddenCode,
};

struct MessageEntryValues {
  long code = 0;    // what GetCode answers
  long hidden = 0;  // what GetHiddenCode answers
};

struct MessageSetup {
  std::vector<MessageEntryValues> entries;
  long current = 0;  // index of the current entry; none when out of range
  Step failing = Step::None;
  std::string log;  // file each call appends a line to; none when empty

  bool Fails(Step step) const noexcept { return failing == step; }
  // Appends one line to the log, if there is one; a log that cannot be written is skipped.
  void Log(const std::string& line) const noexcept;
};

// The setup for a flavor. No key (or a flavor that is no plain key name) means no entries.
// Unreadable values are taken as unset; an entry list that does not parse gives no entries.
std::shared_ptr<const MessageSetup> ReadMessageSetup(const std::string& flavor);

// "7,0;12,3" -> two entries; false for anything else (an empty text is no entries).
bool ParseEntries(const std::string& text, std::vector<MessageEntryValues>* entries);

}  // namespace rlm
