#include "paths/VerFlavorPaths.h"

#include <cstdio>
#include <cstring>

#include "config/AccessMode.h"
#include "config/ConfigStore.h"
#include "config/RootKind.h"
#include "paths/DownloadBaseDirStrategy.h"
#include "paths/PathText.h"
#include "paths/SharedDownloadFolder.h"

namespace rlu {
namespace {

// Versions up to this one keep only "Path" (the executable); later ones may name "DataPath".
constexpr std::uint32_t kLastVersionWithoutDataPath = 16;

const char* Refused(char (&target)[kPathBufferSize]) noexcept {
  target[0] = '\0';
  return nullptr;
}

}  // namespace

VerFlavorPaths::VerFlavorPaths() : VerFlavorPaths(ProductionChannelStore()) {}

VerFlavorPaths::VerFlavorPaths(ChannelStore& store) noexcept : store_(store) {
  store_.initialize();
}

VerFlavorPaths::~VerFlavorPaths() { store_.clean(); }

std::uint32_t VerFlavorPaths::GetVersion() noexcept {
  RecursiveLock::Guard guard(lock_);
  return version_;
}

const char* VerFlavorPaths::GetAppPath() noexcept {
  RecursiveLock::Guard guard(lock_);
  return appPath_;
}

const char* VerFlavorPaths::GetChannelFile() noexcept {
  RecursiveLock::Guard guard(lock_);
  return channelFile_;
}

const char* VerFlavorPaths::GetUpdateComponentDir() noexcept {
  RecursiveLock::Guard guard(lock_);
  return updateComponentDir_;
}

const char* VerFlavorPaths::GetComponentsDir() noexcept {
  RecursiveLock::Guard guard(lock_);
  return componentsDir_;
}

void VerFlavorPaths::Init(std::uint32_t version, const char* flavor, const char* appPath) noexcept {
  RecursiveLock::Guard guard(lock_);
  version_ = version;
  // A longer flavor is refused as a whole: cut short it would read another flavor's key.
  if (flavor && std::strlen(flavor) <= kMaxFlavorLength) {
    std::strcpy(flavor_, flavor);
  } else {
    flavor_[0] = '\0';
  }
  PathText app;
  app.Append(appPath).EndWithBackslash();
  app.CommitTo(appPath_);

  PathText data, updateComponentDir, componentsDir, channelFile;
  data.Append(LookUpDataPath(version_, flavor_)).EndWithBackslash();
  updateComponentDir.Append(data.Get()).Append("Components\\RLUpdate\\");
  componentsDir.Append(data.Get()).Append("Components\\");
  channelFile.Append(data.Get()).Append("Components\\RLUpdate\\RLChan.dat");
  // The four go together: a data path whose channel file would not fit is no data path. A
  // failed look-up empties them too, so that no path of an earlier version or flavor survives.
  if (data.Empty() || !data.Fits() || !channelFile.Fits()) {
    dataPath_[0] = updateComponentDir_[0] = componentsDir_[0] = channelFile_[0] = '\0';
    return;
  }
  data.CommitTo(dataPath_);
  updateComponentDir.CommitTo(updateComponentDir_);
  componentsDir.CommitTo(componentsDir_);
  channelFile.CommitTo(channelFile_);
}

const char* VerFlavorPaths::LookUpDataPath(std::uint32_t version, const char* flavor) noexcept {
  lookedUpDataPath_[0] = '\0';
  if (!flavor || !*flavor) return nullptr;
  std::unique_ptr<CRLFlavorNode> node =
      OpenFlavorNode(RootProduct, version, flavor, AccessRead, nullptr);
  if (!node) return nullptr;

  const char* value = nullptr;
  if (version > kLastVersionWithoutDataPath) {
    const NodeStatus status = node->GetString("DataPath", &value);
    // Only a missing (or empty) "DataPath" falls back to the executable's folder; one that is
    // there but unreadable is not silently replaced by another folder.
    if (status != NodeOk && status != NodeValueMissing) return nullptr;
    if (value && *value) {
      PathText found;
      found.Append(value);
      return found.CommitTo(lookedUpDataPath_) ? lookedUpDataPath_ : nullptr;
    }
  }
  if (node->GetString("Path", &value) != NodeOk) return nullptr;
  const char* lastBackslash = LastBackslash(value);
  // "\prog.exe" would make the drive's root the data folder: that is no product folder.
  if (!lastBackslash || lastBackslash == value) return nullptr;
  const std::size_t length = static_cast<std::size_t>(lastBackslash - value);
  if (length >= kPathBufferSize) return nullptr;
  std::memcpy(lookedUpDataPath_, value, length);
  lookedUpDataPath_[length] = '\0';
  return lookedUpDataPath_;
}

const char* VerFlavorPaths::LookUpCommonFilesDataPath(bool* refused) noexcept {
  *refused = false;
  lookedUpCommonFilesDataPath_[0] = '\0';
  std::unique_ptr<CRLAppParameterNode> node = OpenRootNode(RootCommon, AccessRead, nullptr);
  if (!node) return nullptr;
  const char* value = nullptr;
  // An empty value names no folder; taken literally it would put the logs at the drive's root.
  if (node->GetString("CommonFilesDataPath", &value) != NodeOk || !*value) return nullptr;
  PathText found;
  found.Append(value);
  if (!found.CommitTo(lookedUpCommonFilesDataPath_)) {
    *refused = true;
    return nullptr;
  }
  return lookedUpCommonFilesDataPath_;
}

const char* VerFlavorPaths::GetLogDir() noexcept {
  RecursiveLock::Guard guard(lock_);
  bool refused = false;
  const char* common = LookUpCommonFilesDataPath(&refused);
  PathText folder;
  if (common) {
    folder.Append(common);
  } else if (!refused) {
    char temp[kPathBufferSize];
    const DWORD length = ::GetTempPathA(sizeof(temp), temp);
    folder.Append(length > 0 && length < sizeof(temp) ? temp : ".\\");
  }
  folder.EndWithBackslash().Append("rlupdate\\");
  PathText logDir;
  logDir.Append(folder.Get()).Append("log\\");
  // Both checks count: a folder cut short before "rlupdate\" can still leave room for "log\".
  if (refused || !folder.Fits() || !logDir.Fits()) {
    logDir_[0] = '\0';
    return logDir_;
  }
  // An existing folder is fine, and a folder we cannot make is the log writer's problem.
  ::CreateDirectoryA(folder.Get(), nullptr);
  logDir.CommitTo(logDir_);
  return logDir_;
}

const char* VerFlavorPaths::GetSharedDownloadBaseDir() noexcept {
  RecursiveLock::Guard guard(lock_);
  sharedDownloadBase_[0] = '\0';
  const int answer = store_.isDownloadShared(channelFile_, nullptr, sharedDownloadBase_,
                                             sizeof(sharedDownloadBase_));
  // An empty folder is no shared folder, and an unterminated one is no text at all. A stored
  // folder passes the rule of one set through the interface, or the product works as if none
  // were stored: a relative one ("..\..\x") would be a different folder in each process, a
  // drive root would put channel folders beside the system's own.
  if (answer != 1 || !TerminatedText(sharedDownloadBase_, sizeof(sharedDownloadBase_)) ||
      !IsSharedDownloadFolder(sharedDownloadBase_, 0)) {
    sharedDownloadBase_[0] = '\0';
    return nullptr;
  }
  PathText shared;
  shared.Append(sharedDownloadBase_).EndWithBackslash();
  return shared.CommitTo(sharedDownloadBase_) ? sharedDownloadBase_ : nullptr;
}

const char* VerFlavorPaths::GetLocalDownloadBaseDir() noexcept {
  RecursiveLock::Guard guard(lock_);
  // Without a data path the base would be relative to whatever the current folder is.
  if (!dataPath_[0]) return Refused(localDownloadBase_);
  char version[16];
  std::snprintf(version, sizeof(version), "%u", static_cast<unsigned>(version_));
  PathText local;
  local.Append(dataPath_).Append("Components\\DownloadRL").Append(version).EndWithBackslash();
  return local.CommitTo(localDownloadBase_) ? localDownloadBase_ : nullptr;
}

const char* VerFlavorPaths::GetDownloadBaseDir() noexcept {
  RecursiveLock::Guard guard(lock_);
  const char* base = GetSharedDownloadBaseDir();
  if (!base) base = GetLocalDownloadBaseDir();
  PathText download;
  download.Append(base);
  return download.CommitTo(downloadBase_) ? downloadBase_ : nullptr;
}

const char* VerFlavorPaths::ChannelFolder(const char* base, const char* channel, const char* tail,
                                          Buffer& target) noexcept {
  if (!base) return Refused(target);
  PathText folder;
  folder.Append(base).EndWithBackslash().Append(channel).Append(tail);
  return folder.CommitTo(target) ? target : nullptr;
}

const char* VerFlavorPaths::GetChannelDownloadDir(const char* channel) noexcept {
  RecursiveLock::Guard guard(lock_);
  if (!IsPlainPathComponent(channel)) return Refused(channelDownloadDir_);
  return ChannelFolder(GetDownloadBaseDir(), channel, "\\", channelDownloadDir_);
}

const char* VerFlavorPaths::GetChannelDownloadDirUnder(const char* base,
                                                       const char* channel) noexcept {
  RecursiveLock::Guard guard(lock_);
  if (!IsPlainPathComponent(channel)) return Refused(channelDownloadDir_);
  return ChannelFolder(base, channel, "\\", channelDownloadDir_);
}

const char* VerFlavorPaths::GetLocalChannelDownloadDir(const char* channel) noexcept {
  RecursiveLock::Guard guard(lock_);
  if (!IsPlainPathComponent(channel)) return Refused(localChannelDownloadDir_);
  return ChannelFolder(GetLocalDownloadBaseDir(), channel, "\\", localChannelDownloadDir_);
}

const char* VerFlavorPaths::GetChannelUpdateDir(const char* channel) noexcept {
  RecursiveLock::Guard guard(lock_);
  if (!IsPlainPathComponent(channel)) return Refused(channelUpdateDir_);
  DownloadBaseDirStrategy strategy;
  return ChannelFolder(strategy.GetBaseDir(*this, channel), channel, "\\.update\\",
                       channelUpdateDir_);
}

}  // namespace rlu
