#include "ChannelFileRegistry.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "channelstore/RLUChannelExports.h"

namespace rlu::channel {
namespace {

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unordered_map<std::string, std::shared_ptr<ChannelFile>>& Files() {
  static std::unordered_map<std::string, std::shared_ptr<ChannelFile>> files;
  return files;
}

}  // namespace

int ChannelFileRegistry::Open(const char* file, std::shared_ptr<ChannelFile>* out) {
  ChannelFilePath path;
  const int resolved = ChannelFilePath::Resolve(file, &path);
  if (resolved != kChannelOk) return resolved;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  std::shared_ptr<ChannelFile>& entry = Files()[path.identity()];
  if (!entry) entry = std::make_shared<ChannelFile>(std::move(path));
  *out = entry;
  return kChannelOk;
}

void ChannelFileRegistry::Clear() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Files().clear();
}

}  // namespace rlu::channel
