// What the processes using one channel file share: a small file beside it, `<name>.rlu-lock`.
// A byte-range lock on it is the file's writer lock, and its first bytes, mapped into every
// process that uses it, hold the count of writes made to the channel file and the mark of a
// write under way.
//
// A lock file needs no named object, so it works the same whoever starts first, in every logon
// session, for standard users and elevated ones alike, and for processes of several machines
// that share the folder (the lock then travels with the file server's locks; the mapped count
// does not cross machines, so there the file's stamp alone tells a cached copy is stale). The
// system releases the lock of a process that dies, whatever it was doing.
//
// The count tells a cached copy is current: a file's size and write time alone can miss a
// change, since two writes of the same length may fall into one tick of the file time. Every
// writer counts its write here while it holds the lock, so a copy taken at count N is current
// exactly while the count is still N (and the stamp, which covers writers that are not this
// store, is unchanged).
#pragma once

#include <windows.h>

#include <string>

#include "com/Handles.h"

namespace rlu::channel {

class ChannelLockFile {
 public:
  // Opens the lock file, making it when missing, with rights that let every user take it over.
  explicit ChannelLockFile(const std::wstring& path);
  ChannelLockFile(const ChannelLockFile&) = delete;
  ChannelLockFile& operator=(const ChannelLockFile&) = delete;

  // False when the file could neither be made nor opened: no write can be made safely then.
  bool valid() const noexcept { return static_cast<bool>(file_); }
  // Takes the lock for this process, waiting until the tick count reaches `deadline`; false
  // when another holder kept it that long. Only one thread of a process may wait here at once.
  bool lock(ULONGLONG deadline);
  void unlock() noexcept;

  // False when the count cannot be shared (the lock file is not writable for this user):
  // nothing can then be trusted from a cache.
  bool countAvailable() const noexcept { return shared_ != nullptr; }
  long long changes() const noexcept;
  // Counts one write and answers the new count; under the lock.
  long long bump() noexcept;

  // Around the making of a temporary file and its replacing the channel file, under the lock.
  // A holder that finds the mark set knows the last writer died in between, leaving its
  // temporary file behind.
  void beginWrite() noexcept;
  void endWrite() noexcept;
  bool writeInterrupted() const noexcept;

 private:
  struct Shared {
    LONG64 changes;
    LONG64 writing;
  };

  UniqueFileHandle file_;
  UniqueHandle mapping_;
  UniqueMappedView view_;
  Shared* shared_ = nullptr;
};

}  // namespace rlu::channel
