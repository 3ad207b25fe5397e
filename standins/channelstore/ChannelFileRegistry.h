// The channel files this process has used, by identity, so every call on one file shares its
// lock, counter and cached copy.
#pragma once

#include <memory>

#include "ChannelFile.h"

namespace rlu::channel {

class ChannelFileRegistry {
 public:
  // kChannelOk with the file, or the refusal of the path.
  static int Open(const char* file, std::shared_ptr<ChannelFile>* out);
  // Lets every file go (calls under way keep theirs until they end).
  static void Clear();
};

}  // namespace rlu::channel
