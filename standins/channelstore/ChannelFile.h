// One channel file as this process uses it: its writer lock shared with every other process,
// its change counter and the copy last read, which serves reads while the file is unchanged.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ChangeCounter.h"
#include "ChannelFilePath.h"
#include "ChannelFileReader.h"
#include "IniDocument.h"
#include "com/Handles.h"

namespace rlu::channel {

// The file as it was read at one moment; never changed once made, so readers share it.
struct ChannelSnapshot {
  std::string text;
  std::shared_ptr<const IniDocument> document;
  FileStamp stamp;
  long long changes = 0;
};

class ChannelFile {
 public:
  // Answers whether it changed the document; the file is written only then.
  using Change = std::function<bool(IniDocument&)>;

  explicit ChannelFile(ChannelFilePath path);
  ChannelFile(const ChannelFile&) = delete;
  ChannelFile& operator=(const ChannelFile&) = delete;

  const ChannelFilePath& path() const noexcept { return path_; }

  // The file as it is now: kChannelOk, kChannelFileError, kChannelBusy or kChannelInternalError.
  int read(std::shared_ptr<const ChannelSnapshot>* out);
  // Applies `change` to the file as it is under the writer lock, so writers in other processes
  // lose nothing, and replaces the file atomically.
  int update(const Change& change);
  // The same for one key, written by Windows' own profile functions (a null value deletes).
  int updateWithProfileFunctions(const std::string& section, const std::string& key,
                                 const char* value);

 private:
  // Reads the file afresh; the caller holds the writer lock.
  ReadStatus load(std::shared_ptr<const ChannelSnapshot>* out) const;
  std::shared_ptr<const ChannelSnapshot> cached() const;
  void remember(std::shared_ptr<const ChannelSnapshot> snapshot);

  ChannelFilePath path_;
  UniqueHandle writerLock_;
  ChangeCounter changes_;
  mutable std::mutex cacheMutex_;
  std::shared_ptr<const ChannelSnapshot> cached_;
};

}  // namespace rlu::channel
