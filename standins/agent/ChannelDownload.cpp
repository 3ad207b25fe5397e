#include "ChannelDownload.h"

#include <windows.h>

#include "com/Handles.h"
#include "coordination/PkLockDirectory.h"
#include "coordination/RLDNewData.h"
#include "paths/VerFlavorPaths.h"

namespace rld {

DownloadOutcome CompleteChannelDownload(const CommandArguments& args, const std::string& channel) {
  rlu::VerFlavorPaths paths;
  paths.Init(static_cast<std::uint32_t>(args.version), args.flavor.c_str(), args.appPath.c_str());
  if (const char* download = paths.GetChannelDownloadDir(channel.c_str())) {
    // A folder a client locked (LockChannel, LockDirectory) is in use: the agent keeps out.
    PkLockDirectory lock;
    if (lock.SetLockDirectory(download) && lock.IsLocked()) return DownloadOutcome::kFolderLocked;
  }
  const char* update = paths.GetChannelUpdateDir(channel.c_str());
  if (!update || !*update) return DownloadOutcome::kNoMarker;
  const std::string folder = update;
  ::CreateDirectoryA(folder.c_str(), nullptr);
  const std::string marker = folder + rlu::RLDNewData::kDefaultFileName;
  // Written anew each time: the marker's modification time is what readers go by.
  const rlu::UniqueFileHandle file(::CreateFileA(marker.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                             nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                             nullptr));
  return file ? DownloadOutcome::kDownloaded : DownloadOutcome::kNoMarker;
}

}  // namespace rld
