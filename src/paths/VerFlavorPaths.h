// The path calculator of one product version and flavor: the channel file, the component
// folders, the download folders, the per-channel folders and the log folder, all derived from
// the product data path in the configuration store.
//
// Every result is a pointer into this object's own buffer for that operation, valid until the
// same operation runs again or the object goes. A result that would not fit 259 characters is
// refused, never cut: the folders and the channel file give an empty text, the download and
// channel folders give null, as do channel names that are not one plain path component.
#pragma once

#include <windows.h>

#include <cstdint>

#include "channelstore/ChannelStore.h"
#include "paths/LightWeightSharedObject.h"
#include "paths/PathText.h"
#include "paths/RecursiveLock.h"

namespace rlu {

class VerFlavorPaths : public LightWeightSharedObject {
 public:
  class BaseDirStrategy;
  class DownloadBaseDirStrategy;

  // Longest flavor code kept; a longer one is refused rather than cut into another flavor.
  static constexpr std::size_t kMaxFlavorLength = 31;

  // Uses the production channel store.
  VerFlavorPaths();
  explicit VerFlavorPaths(ChannelStore& store) noexcept;
  virtual ~VerFlavorPaths();

  virtual std::uint32_t GetVersion() noexcept;
  // Data path + Components\RLUpdate\RLChan.dat; empty without a data path.
  virtual const char* GetChannelFile() noexcept;
  // The common files data folder (else the temporary folder) + rlupdate\log\, computed on every
  // call; the rlupdate folder is created.
  virtual const char* GetLogDir() noexcept;
  // The channel's download folder under the base its own shared setting picks, + .update\.
  virtual const char* GetChannelUpdateDir(const char* channel) noexcept;

  // Stores the version, flavor and application folder and looks the product data path up.
  void Init(std::uint32_t version, const char* flavor, const char* appPath) noexcept;

  // The application folder given to Init, ending in a backslash (empty when none was given).
  const char* GetAppPath() noexcept;
  // Data path + Components\RLUpdate\, where the service guide lives.
  const char* GetUpdateComponentDir() noexcept;
  // Data path + Components\.
  const char* GetComponentsDir() noexcept;
  // The download folder the channel store names as shared, or null.
  const char* GetSharedDownloadBaseDir() noexcept;
  // Data path + Components\DownloadRL<version>\, or null without a data path.
  const char* GetLocalDownloadBaseDir() noexcept;
  // The shared download folder if there is one, else the local download base.
  const char* GetDownloadBaseDir() noexcept;
  // Download base + channel + backslash.
  const char* GetChannelDownloadDir(const char* channel) noexcept;
  // The same under a download base taken from GetDownloadBaseDir before (null gives null): a
  // pass over many channels asks the channel store for the base once.
  const char* GetChannelDownloadDirUnder(const char* base, const char* channel) noexcept;
  // Local download base + channel + backslash.
  const char* GetLocalChannelDownloadDir(const char* channel) noexcept;

 private:
  using Buffer = char[kPathBufferSize];

  // The product data folder of the version and flavor (no trailing backslash added), or null.
  const char* LookUpDataPath(std::uint32_t version, const char* flavor) noexcept;
  // The common files data folder, or null; `refused` tells a value too long to use from none.
  const char* LookUpCommonFilesDataPath(bool* refused) noexcept;
  // base + channel + tail into `target`, or null (and `target` emptied).
  static const char* ChannelFolder(const char* base, const char* channel, const char* tail,
                                   Buffer& target) noexcept;

  ChannelStore& store_;
  // Held by every operation, without time limit; operations call each other while holding it.
  RecursiveLock lock_;
  std::uint32_t version_ = 0;
  char flavor_[kMaxFlavorLength + 1] = {};
  Buffer appPath_ = {};
  Buffer dataPath_ = {};
  Buffer channelFile_ = {};
  Buffer updateComponentDir_ = {};
  Buffer logDir_ = {};
  Buffer componentsDir_ = {};
  Buffer downloadBase_ = {};
  Buffer channelDownloadDir_ = {};
  Buffer channelUpdateDir_ = {};
  Buffer localDownloadBase_ = {};
  Buffer localChannelDownloadDir_ = {};
  Buffer sharedDownloadBase_ = {};
  Buffer lookedUpDataPath_ = {};
  Buffer lookedUpCommonFilesDataPath_ = {};
};

}  // namespace rlu
