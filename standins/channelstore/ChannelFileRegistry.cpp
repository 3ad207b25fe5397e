#include "ChannelFileRegistry.h"

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "channelstore/RLUChannelExports.h"

namespace rlu::channel {
namespace {

// The service manager passes one or two spellings; a process that passes ever new ones only
// starts again from nothing now and then.
constexpr size_t kMaxRememberedSpellings = 64;
// What is kept of the files let go: their texts up to this many bytes in all, each with its
// parse (about twice the text). A larger file is read and parsed again when opened again.
constexpr size_t kMaxKeptTextBytes = 1u << 20;

// Every store call looks its spelling up: without making a string of it.
struct SpellingHash {
  using is_transparent = void;
  size_t operator()(std::string_view spelling) const noexcept {
    return std::hash<std::string_view>()(spelling);
  }
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<ChannelFile>> files;
  std::unordered_map<std::string, std::shared_ptr<ChannelFile>, SpellingHash, std::equal_to<>>
      spellings;
  // By identity, the copies the files held when they were last let go: a file opened again
  // parses nothing when its text has not changed (its counter may have been made anew).
  std::unordered_map<std::string, std::shared_ptr<const ChannelSnapshot>> letGo;
};

Registry& TheRegistry() {
  // Never destroyed: at the process's end its files' timers and locks go with the process, and
  // no destructor runs while other threads may still be calling.
  static Registry* registry = new Registry;
  return *registry;
}

bool IsAbsolute(const char* file) {
  const bool drive = ((file[0] >= 'A' && file[0] <= 'Z') || (file[0] >= 'a' && file[0] <= 'z')) &&
                     file[1] == ':' && (file[2] == '\\' || file[2] == '/');
  const bool unc = (file[0] == '\\' || file[0] == '/') && (file[1] == '\\' || file[1] == '/');
  return drive || unc;
}

}  // namespace

int ChannelFileRegistry::Open(const char* file, std::shared_ptr<ChannelFile>* out,
                              bool resolveAgain) {
  Registry& registry = TheRegistry();
  const bool remembered = file && IsAbsolute(file);
  if (remembered && !resolveAgain) {
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.spellings.find(std::string_view(file));
    if (found != registry.spellings.end()) {
      *out = found->second;
      return kChannelOk;
    }
  }
  ChannelFilePath path;
  const int resolved = ChannelFilePath::Resolve(file, &path);
  if (resolved != kChannelOk) return resolved;
  std::lock_guard<std::mutex> lock(registry.mutex);
  std::shared_ptr<ChannelFile>& entry = registry.files[path.identity()];
  if (!entry) {
    std::shared_ptr<const ChannelSnapshot> earlier;
    if (const auto found = registry.letGo.find(path.identity()); found != registry.letGo.end()) {
      earlier = std::move(found->second);
      registry.letGo.erase(found);
    }
    entry = std::make_shared<ChannelFile>(std::move(path), std::move(earlier));
  }
  if (remembered) {
    if (registry.spellings.size() >= kMaxRememberedSpellings) registry.spellings.clear();
    registry.spellings[file] = entry;
  }
  *out = entry;
  return kChannelOk;
}

void ChannelFileRegistry::Clear() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // Only the files of this clean-up are kept, so what is held stays bounded.
  registry.letGo.clear();
  size_t keptBytes = 0;
  for (auto file = registry.files.begin(); file != registry.files.end();) {
    // A transaction still open keeps its file, lock and copy: it goes on to its own end.
    if (file->second->hasOpenTransactions()) {
      ++file;
      continue;
    }
    if (std::shared_ptr<const ChannelSnapshot> copy = file->second->lastCopy();
        copy && keptBytes + copy->text->size() <= kMaxKeptTextBytes) {
      keptBytes += copy->text->size();
      registry.letGo.emplace(file->first, std::move(copy));
    }
    file = registry.files.erase(file);
  }
  registry.spellings.clear();
}

}  // namespace rlu::channel
