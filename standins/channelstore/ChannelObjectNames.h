// The objects that the processes using one channel file share: its writer lock and the shared
// memory of its change counter. Their names come from the file's identity (ChannelFilePath), so
// every spelling of the file meets the same objects, and they are named and secured here only.
//
// The channel file belongs to the machine, not to one logon, so the objects live in the global
// namespace, open to every interactive user. Where a process may not create global objects and
// none exists yet, it falls back to its own logon session's namespace; it then shares the lock
// only with the processes of that session.
#pragma once

#include <string>

#include "com/Handles.h"

namespace rlu::channel {

struct ChannelObjectNames {
  // The mutex that serializes the file's writers.
  std::string writerLock;
  // The shared memory holding the file's change counter.
  std::string changeCounter;
};

// The names without a namespace prefix.
ChannelObjectNames ObjectNamesFor(const std::string& identity);

struct ChannelObjects {
  UniqueHandle writerLock;
  UniqueHandle changeCounter;  // a mapping of ChangeCounter::kSize bytes
  // False when the objects are the logon session's own.
  bool global = false;
};

// Both objects, from one namespace: the global one when possible, else the local one. A handle
// left null means the object could not be had in either.
ChannelObjects OpenChannelObjects(const std::string& identity, unsigned long counterSize);

}  // namespace rlu::channel
