// The channel files this process has used, by identity, so every call on one file shares its
// lock, counter and cached copy. Finding a file's identity costs a few file-system calls, so
// each absolute spelling of a path is resolved once and remembered (a relative one depends on
// the current folder and is resolved every time).
#pragma once

#include <memory>

#include "ChannelFile.h"
#include "channelstore/RLUChannelExports.h"

namespace rlu::channel {

class ChannelFileRegistry {
 public:
  // kChannelOk with the file, or the refusal of the path. `resolveAgain` ignores what is
  // remembered of the spelling (after kChannelIdentityChanged).
  static int Open(const char* file, std::shared_ptr<ChannelFile>* out, bool resolveAgain = false);
  // Lets every file go (calls under way keep theirs until they end) but those with a transaction
  // open; only the text and parse each last held are kept, up to a cap, for a read of the same
  // file to reuse while its text is unchanged.
  static void Clear();
};

// Runs `call` on the file, once more with the spelling resolved anew when the file turned out
// to have another identity than the spelling had when it was resolved.
template <typename Call>
int WithChannelFile(const char* file, Call&& call) {
  int result = kChannelIdentityChanged;
  for (int attempt = 0; attempt < 3 && result == kChannelIdentityChanged; ++attempt) {
    std::shared_ptr<ChannelFile> channelFile;
    result = ChannelFileRegistry::Open(file, &channelFile, attempt > 0);
    if (result == 0) result = call(*channelFile);
  }
  // Still changing after three rounds: someone is deleting and making the file all the time.
  return result == kChannelIdentityChanged ? kChannelBusy : result;
}

}  // namespace rlu::channel
