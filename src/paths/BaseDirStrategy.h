// Chooses the download base under which a channel's update folder lies.
#pragma once

#include "paths/VerFlavorPaths.h"

namespace rlu {

class VerFlavorPaths::BaseDirStrategy {
 public:
  virtual ~BaseDirStrategy() = default;
  // The base folder for `channel` (ending in a backslash), or null when there is none.
  virtual const char* GetBaseDir(VerFlavorPaths& paths, const char* channel) noexcept = 0;
};

}  // namespace rlu
