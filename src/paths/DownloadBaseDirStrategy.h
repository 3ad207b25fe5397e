// The channel's own shared-download setting picks the base: the download base when the channel
// store says the channel's download is shared, else the local download base. Stateless.
#pragma once

#include "paths/BaseDirStrategy.h"

namespace rlu {

class VerFlavorPaths::DownloadBaseDirStrategy final : public VerFlavorPaths::BaseDirStrategy {
 public:
  const char* GetBaseDir(VerFlavorPaths& paths, const char* channel) noexcept override;
};

}  // namespace rlu
