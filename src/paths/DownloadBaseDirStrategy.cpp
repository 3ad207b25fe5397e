/*
 * Asks the channel store on every call, so a changed sharing setting takes effect at the next
 * lookup; any nonzero answer counts as shared.
 */
#include "paths/DownloadBaseDirStrategy.h"

namespace rlu {

const char* VerFlavorPaths::DownloadBaseDirStrategy::GetBaseDir(VerFlavorPaths& paths,
                                                                const char* channel) noexcept {
  const bool shared = paths.store_.isDownloadShared(paths.channelFile_, channel, nullptr, 0) != 0;
  return shared ? paths.GetDownloadBaseDir() : paths.GetLocalDownloadBaseDir();
}

}  // namespace rlu
