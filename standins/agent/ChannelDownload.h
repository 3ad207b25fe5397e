// The end of a channel's download, as the product's agent carries it out: in the product's own
// folders, computed from the command's version, flavor and application folder the way the
// service manager computes them.
#pragma once

#include <string>

#include "Placeholders.h"

namespace rld {

enum class DownloadOutcome {
  kDownloaded,    // the ".NewData" marker of the channel's update folder was written
  kFolderLocked,  // another process holds the channel's download folder: nothing was done
  kNoMarker,      // downloaded, but the product has no such update folder to mark
};

// Unless the channel's download folder is locked, writes the new-data marker in the channel's
// update folder (made when missing), so that its time says when the data arrived.
DownloadOutcome CompleteChannelDownload(const CommandArguments& args, const std::string& channel);

}  // namespace rld
