// Names of the objects that the processes using one channel file share. They are derived from
// the file's identity (its full path in one case), so every spelling of a path meets the same
// objects, and they are built here only.
#pragma once

#include <string>

namespace rlu::channel {

struct ChannelObjectNames {
  // The mutex that serializes the file's writers.
  std::string writerLock;
  // The shared memory holding the file's change counter.
  std::string changeCounter;
};

ChannelObjectNames ObjectNamesFor(const std::string& identity);

}  // namespace rlu::channel
