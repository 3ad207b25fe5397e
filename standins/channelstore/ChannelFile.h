// One channel file as this process uses it: its writer lock shared with every other process,
// its change counter, the copy last read, which serves reads while the file is unchanged, and
// the transaction of the thread that holds the file for a series of changes.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ChangeCounter.h"
#include "ChannelFilePath.h"
#include "ChannelFileReader.h"
#include "ChannelObjectNames.h"
#include "IniDocument.h"
#include "com/Handles.h"

namespace rlu::channel {

// Answer of a call made through a spelling whose identity turned out stale (the file was made
// meanwhile under its long name): the caller resolves the spelling again and repeats the call.
constexpr int kChannelIdentityChanged = -1000;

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

  // Longest a transaction keeps the writer lock. Other writers wait longer than this for it, so
  // a transaction never makes them fail; one that runs longer loses its changes instead.
  static constexpr ULONGLONG kTransactionLimitMs = 5000;

  // `earlier`: this file as an earlier ChannelFile of this process last read it. Its parse is
  // taken over when the file still holds the same text; nothing else of it is trusted.
  explicit ChannelFile(ChannelFilePath path,
                       std::shared_ptr<const ChannelSnapshot> earlier = nullptr);
  ~ChannelFile();
  ChannelFile(const ChannelFile&) = delete;
  ChannelFile& operator=(const ChannelFile&) = delete;

  const ChannelFilePath& path() const noexcept { return path_; }
  // The copy last read or written, if any.
  std::shared_ptr<const ChannelSnapshot> lastCopy() const;
  bool global() const noexcept { return global_; }

  // The file as it is now (inside the calling thread's transaction: as the transaction has
  // made it): kChannelOk, kChannelFileError, kChannelBusy or kChannelInternalError.
  int read(std::shared_ptr<const IniDocument>* out);
  // Applies `change` to the file as it is under the writer lock, so writers in other processes
  // lose nothing, and replaces the file atomically. Inside the calling thread's transaction the
  // change goes to the transaction's copy.
  int update(const Change& change);
  // The same for one key, written by Windows' own profile functions (a null value deletes).
  int updateWithProfileFunctions(const std::string& section, const std::string& key,
                                 const char* value);

  // A transaction: the calling thread holds the writer lock from begin to end, its reads and
  // writes go to one copy, and the end replaces the file once (or, on `commit` false, leaves it
  // as it was). Transactions nest; the file is written at the outermost end.
  int begin();
  int end(bool commit);

 private:
  struct Transaction;

  ChannelFile(ChannelFilePath path, ChannelObjects objects,
              std::shared_ptr<const ChannelSnapshot> earlier);

  bool inTransaction() const noexcept { return owner_.load() == ::GetCurrentThreadId(); }
  // kChannelOk when the caller may use the open transaction, else why not.
  int usableTransaction();
  // Takes the writer lock for a write: tidies after a writer that died holding it, and makes
  // sure the identity this file was opened under is still the file's.
  int lockForWriting(std::unique_ptr<MutexGuard>* guard);
  bool identityStale() const;
  // The file as it is; the cached copy when the counter and stamp show it current.
  ReadStatus current(std::shared_ptr<const ChannelSnapshot>* out) const;
  bool currentCopy(const std::shared_ptr<const ChannelSnapshot>& snapshot) const;
  // Reads the file afresh.
  ReadStatus load(std::shared_ptr<const ChannelSnapshot>* out) const;
  // Replaces the file by `document`; the caller holds the writer lock.
  int write(IniDocument document, bool existed);
  std::shared_ptr<const ChannelSnapshot> cached() const;
  void remember(std::shared_ptr<const ChannelSnapshot> snapshot);

  ChannelFilePath path_;
  // The identity is the file's: it was resolved from the existing file, or checked once the
  // file came to exist.
  mutable std::atomic<bool> confirmed_;
  bool global_ = false;
  UniqueHandle writerLock_;
  ChangeCounter changes_;
  mutable std::mutex cacheMutex_;
  std::shared_ptr<const ChannelSnapshot> cached_;
  // Until the first read: the copy of an earlier ChannelFile, whose parse a read may reuse.
  mutable std::shared_ptr<const ChannelSnapshot> earlier_;
  // The thread whose transaction is open, 0 for none. Only that thread sets it or reads
  // transaction_, so a thread that finds its own id there may use the transaction freely.
  std::atomic<DWORD> owner_{0};
  std::unique_ptr<Transaction> transaction_;
};

}  // namespace rlu::channel
