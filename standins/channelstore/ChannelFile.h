// One channel file as this process uses it: its writer lock and change count shared with every
// other process (ChannelLockFile), the copy last read, which serves reads while the file is
// unchanged, and the transactions of the threads that hold the file for a series of changes.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ChannelFilePath.h"
#include "ChannelFileReader.h"
#include "ChannelLockFile.h"
#include "IniDocument.h"
#include "com/Handles.h"

namespace rlu::channel {

// Answer of a call made through a spelling whose identity turned out stale (the file was made
// meanwhile under its long name): the caller resolves the spelling again and repeats the call.
constexpr int kChannelIdentityChanged = -1000;

// The file as it was read at one moment; never changed once made, so readers share it.
struct ChannelSnapshot {
  // Never null once made; the document's parse points into it.
  std::shared_ptr<const std::string> text;
  std::shared_ptr<const IniDocument> document;
  FileStamp stamp;
  long long changes = 0;
  // When the stamp was last found unchanged (tick count): see ChannelFile::currentCopy.
  mutable std::atomic<ULONGLONG> stampCheckedAt{0};
};

class ChannelFile {
 public:
  // Answers whether it changed the document; the file is written only then.
  using Change = std::function<bool(IniDocument&)>;

  // Longest a transaction keeps the writer lock, unless the environment variable
  // RLUCHANNEL_TRANSACTION_LIMIT_MS says otherwise (read at each begin). Other writers wait
  // longer than this for the lock, so a transaction never makes them fail; one that runs
  // longer loses its changes instead.
  static constexpr ULONGLONG kDefaultTransactionLimitMs = 5000;
  // How long a stamp found unchanged is taken on trust while the count stays: a write made where
  // the count does not reach (another machine) may go unseen that long, at the tick count's
  // resolution.
  static constexpr ULONGLONG kStampRecheckMs = 2;
  static ULONGLONG TransactionLimitMs();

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
  // True while a living thread has a transaction open on the file.
  bool hasOpenTransactions();

  // The file as it is now (inside the calling thread's transaction: as the transaction has
  // made it): kChannelOk, kChannelFileError or kChannelBusy.
  int read(std::shared_ptr<const IniDocument>* out);
  // Applies `change` to the file as it is under the writer lock, so writers in other processes
  // lose nothing, and replaces the file atomically. Inside the calling thread's transaction the
  // change goes to the transaction's copy.
  int update(const Change& change);
  // The same for one key, written by Windows' own profile functions (a null value deletes):
  // into a copy of the file, which then replaces it as any other write does.
  int updateWithProfileFunctions(const std::string& section, const std::string& key,
                                 const char* value);

  // A transaction: from begin to end the transaction holds the writer lock, the calling
  // thread's reads and writes go to one copy, and the end replaces the file once (or, on
  // `commit` false, leaves it as it was). Transactions nest; the file is written at the
  // outermost end. The lock is the transaction's, not the thread's: a lease that runs out after
  // the limit whether or not the holder calls again, given up by a timer of its own and broken
  // by any writer of this process that finds it overdue or its thread gone.
  int begin();
  int end(bool commit);

 private:
  struct Transaction;
  class SingleWrite;

  ChannelLockFile* lockFile();
  // The calling thread's open transaction, or null.
  std::shared_ptr<Transaction> ownTransaction();
  // kChannelOk when the transaction's holder may go on, else kChannelBusy (and the lease is
  // given up if it just ran out).
  int usable(Transaction& transaction);
  // Takes the writer lock for `transaction` (null: a single write) within `waitMs`: after this
  // process's holder, then from other processes. Tidies after a writer that died writing, and
  // makes sure the identity this file was opened under is still the file's. `acquire` also
  // brings this process's copy up to date, outside the lock where it can.
  int acquire(Transaction* transaction, ULONGLONG waitMs);
  int acquireLock(Transaction* transaction, ULONGLONG waitMs);
  void release(Transaction* transaction);
  // Under stateMutex_: gives up leases that ran out and transactions whose thread ended.
  void expireOverdueLocked();
  void expireLocked(Transaction& transaction);
  void armLease(ULONGLONG deadline);
  static void CALLBACK OnLeaseEnd(PTP_CALLBACK_INSTANCE, void* self, PTP_TIMER);

  bool identityStale() const;
  // The file as it is; the cached copy when the count and stamp show it current.
  ReadStatus current(std::shared_ptr<const ChannelSnapshot>* out);
  // `trustRecentStamp`: a reader's look, which may take a stamp found unchanged moments ago on
  // trust; a writer's never does.
  bool currentCopy(const std::shared_ptr<const ChannelSnapshot>& snapshot, bool trustRecentStamp);
  // Reads the file afresh.
  ReadStatus load(std::shared_ptr<const ChannelSnapshot>* out);
  // Replaces the file by `document`; the caller holds the writer lock.
  int write(IniDocument document, bool existed);
  std::shared_ptr<const ChannelSnapshot> cached() const;
  void remember(std::shared_ptr<const ChannelSnapshot> snapshot);

  ChannelFilePath path_;
  // The identity is the file's: it was resolved from the existing file, or checked once the
  // file came to exist.
  mutable std::atomic<bool> confirmed_;

  // Opened when first needed, so reading a file that does not exist makes no lock file.
  std::mutex lockFileMutex_;
  std::unique_ptr<ChannelLockFile> lockFile_;
  std::atomic<ChannelLockFile*> openLockFile_{nullptr};

  mutable std::mutex cacheMutex_;
  std::shared_ptr<const ChannelSnapshot> cached_;
  // Until the first read: the copy of an earlier ChannelFile, whose parse a read may reuse.
  mutable std::shared_ptr<const ChannelSnapshot> earlier_;

  // Who holds the writer lock in this process, and the open transactions by thread.
  std::mutex stateMutex_;
  std::condition_variable released_;
  bool held_ = false;
  Transaction* heldBy_ = nullptr;
  std::unordered_map<DWORD, std::shared_ptr<Transaction>> transactions_;
  std::atomic<int> openTransactions_{0};
  PTP_TIMER leaseTimer_ = nullptr;
};

}  // namespace rlu::channel
