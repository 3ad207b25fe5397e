#include "ChannelFile.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "AtomicFileWriter.h"
#include "channelstore/RLUChannelExports.h"
#include "com/ScopeGuard.h"

namespace rlu::channel {
namespace {

// Writers hold the lock for one read, one rewrite and one replace, or for one transaction of at
// most the limit; a holder slower than this (beyond the limit) is stuck.
constexpr ULONGLONG kWriterLockWaitMs = 10000;
constexpr ULONGLONG kWaitBeyondLimitMs = 5000;
// How often a writer that found the file changed once it held the lock lets go to read it
// without the lock (see acquire).
constexpr int kRefreshesOutsideTheLock = 2;
// How often a waiter looks whether the transaction holding the lock has lost its thread; a
// release wakes it at once.
constexpr auto kOwnerCheckInterval = std::chrono::milliseconds(25);
// The ANSI path of a temporary file for Windows' profile functions: the file's path and at most
// this much more.
constexpr size_t kTemporarySuffixRoom = 48;

bool IsReadOnly(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file saved as UTF-16 reads as nonsense byte by byte, and rewriting it would ruin it.
bool IsWideText(std::string_view text) {
  return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
}

bool ThreadEnded(HANDLE thread) { return ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

}  // namespace

struct ChannelFile::Transaction {
  // Open while the transaction is, so the thread's id is not given to another thread.
  UniqueHandle thread;
  DWORD threadId = 0;
  IniDocument document;
  bool existed = false;
  bool changed = false;
  // An inner end that did not commit: the outermost end writes nothing.
  bool aborted = false;
  int depth = 1;
  // Under stateMutex_. Expired: the lease ran out and was given up; every later call of the
  // transaction answers busy. Committing: the end is writing, which no lease may interrupt.
  bool expired = false;
  bool committing = false;
  ULONGLONG deadline = 0;
};

// The writer lock for one write outside a transaction, given up when it goes.
class ChannelFile::SingleWrite {
 public:
  explicit SingleWrite(ChannelFile& file) : file_(file) {}
  ~SingleWrite() {
    if (held_) file_.release(nullptr);
  }
  SingleWrite(const SingleWrite&) = delete;
  SingleWrite& operator=(const SingleWrite&) = delete;
  int take() {
    const int taken = file_.acquire(
        nullptr, std::max(kWriterLockWaitMs, TransactionLimitMs() + kWaitBeyondLimitMs));
    held_ = taken == kChannelOk;
    return taken;
  }

 private:
  ChannelFile& file_;
  bool held_ = false;
};

ULONGLONG ChannelFile::TransactionLimitMs() {
  char text[32];
  const DWORD length =
      ::GetEnvironmentVariableA("RLUCHANNEL_TRANSACTION_LIMIT_MS", text, sizeof(text));
  if (length == 0 || length >= sizeof(text)) return kDefaultTransactionLimitMs;
  char* end = nullptr;
  const unsigned long long limit = std::strtoull(text, &end, 10);
  return end && *end == '\0' && limit > 0 ? limit : kDefaultTransactionLimitMs;
}

ChannelFile::ChannelFile(ChannelFilePath path, std::shared_ptr<const ChannelSnapshot> earlier)
    : path_(std::move(path)), confirmed_(path_.named()), earlier_(std::move(earlier)) {
  leaseTimer_ = ::CreateThreadpoolTimer(&ChannelFile::OnLeaseEnd, this, nullptr);
  // A file that exists has readers to serve from the cache, which needs the shared count.
  if (Exists(path_.extended())) lockFile();
}

ChannelFile::~ChannelFile() {
  if (leaseTimer_) {
    ::SetThreadpoolTimer(leaseTimer_, nullptr, 0, 0);
    ::WaitForThreadpoolTimerCallbacks(leaseTimer_, TRUE);
    ::CloseThreadpoolTimer(leaseTimer_);
  }
  if (held_ && lockFile_) lockFile_->unlock();
}

ChannelLockFile* ChannelFile::lockFile() {
  if (ChannelLockFile* open = openLockFile_.load()) return open;
  std::lock_guard<std::mutex> lock(lockFileMutex_);
  if (!lockFile_ && !path_.lockFile().empty()) {
    auto made = std::make_unique<ChannelLockFile>(path_.lockFile());
    // A lock file that cannot be had now (a folder not made yet) is asked for again next time.
    if (!made->valid()) return nullptr;
    lockFile_ = std::move(made);
    openLockFile_ = lockFile_.get();
  }
  return lockFile_.get();
}

std::shared_ptr<const ChannelSnapshot> ChannelFile::cached() const {
  std::lock_guard<std::mutex> lock(cacheMutex_);
  return cached_;
}

std::shared_ptr<const ChannelSnapshot> ChannelFile::lastCopy() const { return cached(); }

void ChannelFile::remember(std::shared_ptr<const ChannelSnapshot> snapshot) {
  std::lock_guard<std::mutex> lock(cacheMutex_);
  cached_ = std::move(snapshot);
  earlier_.reset();
}

bool ChannelFile::currentCopy(const std::shared_ptr<const ChannelSnapshot>& snapshot,
                              bool trustRecentStamp) {
  // Writers count before they change the file and again once it is replaced, so an unchanged
  // count means no writer of this store has touched it since the copy was read; the stamp
  // covers everyone else (writers of other machines, or without the count). Looking at the stamp
  // costs a round trip to the file system, which a series of reads would pay per call: it is
  // looked at again only once kStampRecheckMs have passed since it was last found unchanged;
  // writers, whose copy becomes the whole file, always look.
  const ChannelLockFile* shared = openLockFile_.load();
  if (!snapshot || !shared || !shared->countAvailable() || snapshot->changes != shared->changes()) {
    return false;
  }
  const ULONGLONG now = ::GetTickCount64();
  if (trustRecentStamp &&
      now - snapshot->stampCheckedAt.load(std::memory_order_relaxed) < kStampRecheckMs) {
    return true;
  }
  FileStamp stamp;
  if (!QueryStamp(path_.extended(), &stamp) || !(stamp == snapshot->stamp)) return false;
  snapshot->stampCheckedAt.store(now, std::memory_order_relaxed);
  return true;
}

bool ChannelFile::identityStale() const {
  // Resolved while the file did not exist: once it does, its long name may be another one.
  if (confirmed_.load() || !Exists(path_.extended())) return false;
  ChannelFilePath now;
  if (ChannelFilePath::Resolve(path_.full().c_str(), &now) != kChannelOk) return false;
  if (now.identity() != path_.identity()) return true;
  confirmed_ = true;
  return false;
}

std::shared_ptr<ChannelFile::Transaction> ChannelFile::ownTransaction() {
  if (openTransactions_.load() == 0) return nullptr;
  std::lock_guard<std::mutex> lock(stateMutex_);
  const auto found = transactions_.find(::GetCurrentThreadId());
  return found == transactions_.end() ? nullptr : found->second;
}

bool ChannelFile::hasOpenTransactions() {
  std::lock_guard<std::mutex> lock(stateMutex_);
  expireOverdueLocked();
  return !transactions_.empty();
}

int ChannelFile::read(std::shared_ptr<const IniDocument>* out) {
  if (const std::shared_ptr<Transaction> transaction = ownTransaction()) {
    const int usableNow = usable(*transaction);
    if (usableNow != kChannelOk) return usableNow;
    // An aliasing pointer: the transaction's copy, seen only by its own thread.
    *out = std::shared_ptr<const IniDocument>(std::shared_ptr<const IniDocument>(),
                                              &transaction->document);
    return kChannelOk;
  }
  std::shared_ptr<const ChannelSnapshot> snapshot = cached();
  if (currentCopy(snapshot, true)) {
    *out = snapshot->document;
    return kChannelOk;
  }
  if (identityStale()) return kChannelIdentityChanged;
  // Writers only ever replace the file whole, so a reader needs no lock. A write during the
  // read leaves the copy with an older count than the file's: the next read reads again.
  if (!openLockFile_.load()) lockFile();
  if (load(&snapshot) != ReadStatus::kOk) {
    remember(nullptr);
    return kChannelFileError;
  }
  remember(snapshot);
  *out = snapshot->document;
  return kChannelOk;
}

ReadStatus ChannelFile::current(std::shared_ptr<const ChannelSnapshot>* out) {
  std::shared_ptr<const ChannelSnapshot> snapshot = cached();
  if (currentCopy(snapshot, false)) {
    *out = std::move(snapshot);
    return ReadStatus::kOk;
  }
  return load(out);
}

ReadStatus ChannelFile::load(std::shared_ptr<const ChannelSnapshot>* out) {
  auto snapshot = std::make_shared<ChannelSnapshot>();
  const ChannelLockFile* shared = openLockFile_.load();
  snapshot->changes = shared ? shared->changes() : 0;
  std::string text;
  const ReadStatus status = ReadWholeFile(path_.extended(), &text, &snapshot->stamp);
  if (status != ReadStatus::kOk) return status;
  if (IsWideText(text)) return ReadStatus::kUnreadable;
  // Unchanged text (a stamp touched by someone else, a count bumped by a write of equal text,
  // an earlier ChannelFile's copy) needs no new parse.
  std::shared_ptr<const ChannelSnapshot> previous;
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    previous = cached_ ? cached_ : earlier_;
  }
  if (previous && *previous->text == text) {
    snapshot->text = previous->text;
    snapshot->document = previous->document;
  } else {
    snapshot->text = std::make_shared<const std::string>(std::move(text));
    snapshot->document = std::make_shared<const IniDocument>(IniDocument::Parse(snapshot->text));
  }
  *out = std::move(snapshot);
  return ReadStatus::kOk;
}

void ChannelFile::expireLocked(Transaction& transaction) {
  transaction.expired = true;
  if (held_ && heldBy_ == &transaction) {
    // Other writers are waiting: let them have the file as it was.
    lockFile_->unlock();
    held_ = false;
    heldBy_ = nullptr;
    released_.notify_all();
  }
}

void ChannelFile::expireOverdueLocked() {
  const ULONGLONG now = ::GetTickCount64();
  for (auto open = transactions_.begin(); open != transactions_.end();) {
    Transaction& transaction = *open->second;
    if (ThreadEnded(transaction.thread.get())) {
      // Its thread ended inside it: nothing of it is written, and its lock is given up.
      expireLocked(transaction);
      open = transactions_.erase(open);
      --openTransactions_;
      continue;
    }
    if (!transaction.expired && !transaction.committing && now >= transaction.deadline) {
      expireLocked(transaction);
    }
    ++open;
  }
}

void ChannelFile::armLease(ULONGLONG deadline) {
  if (!leaseTimer_) return;
  const ULONGLONG now = ::GetTickCount64();
  // Relative, in 100 ns units; a tick late rather than early.
  const LONGLONG due = -static_cast<LONGLONG>((deadline > now ? deadline - now : 0) + 1) * 10000;
  FILETIME when;
  when.dwLowDateTime = static_cast<DWORD>(due);
  when.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(due) >> 32);
  ::SetThreadpoolTimer(leaseTimer_, &when, 0, 0);
}

void CALLBACK ChannelFile::OnLeaseEnd(PTP_CALLBACK_INSTANCE, void* self, PTP_TIMER) {
  ChannelFile& file = *static_cast<ChannelFile*>(self);
  std::lock_guard<std::mutex> lock(file.stateMutex_);
  file.expireOverdueLocked();
  // Fired a little early, or the holder is still writing its end: look again later.
  if (file.held_ && file.heldBy_ && !file.heldBy_->expired) {
    file.armLease(file.heldBy_->committing ? ::GetTickCount64() + 100 : file.heldBy_->deadline);
  }
}

int ChannelFile::usable(Transaction& transaction) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (!transaction.expired && !transaction.committing &&
      ::GetTickCount64() >= transaction.deadline) {
    expireLocked(transaction);
  }
  return transaction.expired ? kChannelBusy : kChannelOk;
}

int ChannelFile::acquire(Transaction* transaction, ULONGLONG waitMs) {
  const ULONGLONG deadline = ::GetTickCount64() + waitMs;
  int locked = acquireLock(transaction, waitMs);
  // A writer that waited for the lock mostly finds the file changed by the writer before it, and
  // would parse it under the lock while every other waiter waits on. It lets go and reads it
  // without the lock instead, so that waiting writers read at the same time, and takes the lock
  // again; a file changed yet again by then is read under the lock. Without the shared count
  // (a lock file this user can only read) no copy is ever known current: read under the lock.
  for (int refresh = 0; locked == kChannelOk && refresh < kRefreshesOutsideTheLock; ++refresh) {
    const ChannelLockFile* shared = openLockFile_.load();
    if (!shared || !shared->countAvailable()) break;
    if (currentCopy(cached(), false) || !Exists(path_.extended())) break;
    release(transaction);
    std::shared_ptr<const ChannelSnapshot> fresh;
    if (load(&fresh) == ReadStatus::kOk) remember(std::move(fresh));
    const ULONGLONG now = ::GetTickCount64();
    locked = acquireLock(transaction, deadline > now ? deadline - now : 0);
  }
  return locked;
}

int ChannelFile::acquireLock(Transaction* transaction, ULONGLONG waitMs) {
  ChannelLockFile* shared = lockFile();
  // No lock file beside it: a folder given for the file, or a folder that cannot be written.
  if (!shared) return Exists(path_.extended()) ? kChannelFileError : kChannelWriteFailed;
  const ULONGLONG deadline = ::GetTickCount64() + waitMs;
  std::unique_lock<std::mutex> lock(stateMutex_);
  for (;;) {
    expireOverdueLocked();
    if (!held_) break;
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return kChannelBusy;
    released_.wait_for(lock, std::min<std::chrono::milliseconds>(
                                 kOwnerCheckInterval, std::chrono::milliseconds(deadline - now)));
  }
  held_ = true;
  heldBy_ = transaction;
  lock.unlock();
  // Only the thread that holds the process's turn asks for the other processes' lock.
  const bool locked = shared->lock(deadline);
  lock.lock();
  if (!locked) {
    held_ = false;
    heldBy_ = nullptr;
    released_.notify_all();
    return kChannelBusy;
  }
  lock.unlock();
  if (shared->writeInterrupted()) {
    // The last writer died between making its temporary file and replacing the file; the file
    // is whole, the temporary file is left over.
    RemoveLeftoverTemporaries(path_.extended());
    shared->endWrite();
  }
  if (identityStale()) {
    release(transaction);
    return kChannelIdentityChanged;
  }
  return kChannelOk;
}

void ChannelFile::release(Transaction* transaction) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (!held_ || heldBy_ != transaction) return;
  lockFile_->unlock();
  held_ = false;
  heldBy_ = nullptr;
  released_.notify_all();
}

int ChannelFile::write(IniDocument document, bool existed) {
  if (existed && IsReadOnly(path_.extended())) return kChannelWriteFailed;
  ChannelLockFile& shared = *lockFile_;
  auto next = std::make_shared<ChannelSnapshot>();
  next->text = std::make_shared<const std::string>(document.Serialize());
  // Counted before the file changes: a writer killed right after its replace must still make
  // every cached copy stale. A count without a change only costs one reread.
  shared.beginWrite();
  const ScopeGuard written([&shared]() noexcept { shared.endWrite(); });
  next->changes = shared.bump();
  const bool replaced = ReplaceFileAtomically(path_.extended(), *next->text);
  // Counted again once replaced: a copy another process read between the two counts (the old
  // file, under the first count) is stale by the count, not only by the stamp.
  next->changes = shared.bump();
  if (!replaced) return kChannelWriteFailed;
  if (!QueryStamp(path_.extended(), &next->stamp)) {
    remember(nullptr);
    return kChannelOk;
  }
  next->document = std::make_shared<const IniDocument>(std::move(document));
  remember(std::move(next));
  return kChannelOk;
}

int ChannelFile::update(const Change& change) {
  if (const std::shared_ptr<Transaction> transaction = ownTransaction()) {
    const int usableNow = usable(*transaction);
    if (usableNow != kChannelOk) return usableNow;
    if (change(transaction->document)) transaction->changed = true;
    return kChannelOk;
  }
  SingleWrite hold(*this);
  const int locked = hold.take();
  if (locked != kChannelOk) return locked;

  std::shared_ptr<const ChannelSnapshot> snapshot;
  const ReadStatus status = current(&snapshot);
  // A file that exists but cannot be read must not be replaced by what little we know of it.
  if (status == ReadStatus::kUnreadable) return kChannelFileError;
  IniDocument document = status == ReadStatus::kOk ? *snapshot->document : IniDocument();
  if (status == ReadStatus::kOk) remember(snapshot);
  if (!change(document)) return kChannelOk;
  return write(std::move(document), status == ReadStatus::kOk);
}

int ChannelFile::updateWithProfileFunctions(const std::string& section, const std::string& key,
                                            const char* value) {
  const auto asDocument = [&](IniDocument& document) {
    return value ? document.set(section, key, value) : document.remove(section, key);
  };
  // Inside a transaction the end writes the file the way those functions read it; so does a
  // write whose temporary file's path would be too long for them.
  if (ownTransaction() || path_.full().size() + kTemporarySuffixRoom >= MAX_PATH) {
    return update(asDocument);
  }
  SingleWrite hold(*this);
  const int locked = hold.take();
  if (locked != kChannelOk) return locked;
  std::shared_ptr<const ChannelSnapshot> snapshot;
  const ReadStatus status = current(&snapshot);
  if (status == ReadStatus::kUnreadable) return kChannelFileError;
  const bool existed = status == ReadStatus::kOk;
  if (existed && IsReadOnly(path_.extended())) return kChannelWriteFailed;

  // The functions rewrite the file they are given in place, so they get a copy of it, which
  // then replaces the file whole: a writer killed meanwhile leaves the old file.
  const std::string encoded = value ? EncodeValue(value) : std::string();
  const auto edit = [&](const std::wstring& temporary) {
    const std::string ansi =
        path_.full() +
        std::string(temporary.begin() + static_cast<std::ptrdiff_t>(path_.extended().size()),
                    temporary.end());
    const BOOL written = ::WritePrivateProfileStringA(
        section.c_str(), key.c_str(), value ? encoded.c_str() : nullptr, ansi.c_str());
    // Lets go of the copy those functions may keep of the file.
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, ansi.c_str());
    return written != FALSE;
  };
  ChannelLockFile& shared = *lockFile_;
  shared.beginWrite();
  const ScopeGuard written([&shared]() noexcept { shared.endWrite(); });
  shared.bump();
  remember(nullptr);
  const bool replaced =
      ReplaceFileAtomically(path_.extended(), existed ? *snapshot->text : std::string(), edit);
  shared.bump();
  return replaced ? kChannelOk : kChannelWriteFailed;
}

int ChannelFile::begin() {
  if (const std::shared_ptr<Transaction> open = ownTransaction()) {
    // A transaction whose lease ran out stays expired for every later call, inner begins too.
    const int usableNow = usable(*open);
    if (usableNow != kChannelOk) return usableNow;
    ++open->depth;
    return kChannelOk;
  }
  auto transaction = std::make_shared<Transaction>();
  transaction->threadId = ::GetCurrentThreadId();
  transaction->thread.reset(::OpenThread(SYNCHRONIZE, FALSE, transaction->threadId));
  if (!transaction->thread) return kChannelInternalError;
  const ULONGLONG limit = TransactionLimitMs();
  const int locked =
      acquire(transaction.get(), std::max(kWriterLockWaitMs, limit + kWaitBeyondLimitMs));
  if (locked != kChannelOk) return locked;
  std::shared_ptr<const ChannelSnapshot> snapshot;
  const ReadStatus status = current(&snapshot);
  if (status == ReadStatus::kUnreadable) {
    release(transaction.get());
    return kChannelFileError;
  }
  if (status == ReadStatus::kOk) {
    remember(snapshot);
    transaction->document = *snapshot->document;
    transaction->existed = true;
  }
  std::lock_guard<std::mutex> lock(stateMutex_);
  transaction->deadline = ::GetTickCount64() + limit;
  transactions_[transaction->threadId] = transaction;
  ++openTransactions_;
  armLease(transaction->deadline);
  return kChannelOk;
}

int ChannelFile::end(bool commit) {
  const std::shared_ptr<Transaction> open = ownTransaction();
  if (!open) return kChannelInvalidArgument;
  Transaction& transaction = *open;
  if (--transaction.depth > 0) {
    if (!commit) transaction.aborted = true;
    return usable(transaction);
  }
  int result = kChannelOk;
  bool writes = false;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (!transaction.expired && ::GetTickCount64() >= transaction.deadline) {
      expireLocked(transaction);
    }
    if (!commit) {
      // An abort writes nothing, expired or not, and says so.
    } else if (transaction.expired) {
      result = kChannelBusy;
    } else if (transaction.aborted) {
      result = kChannelAborted;
    } else if (transaction.changed) {
      transaction.committing = true;
      writes = true;
    }
  }
  if (writes) result = write(std::move(transaction.document), transaction.existed);
  release(&transaction);
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (transactions_.erase(transaction.threadId)) --openTransactions_;
  return result;
}

}  // namespace rlu::channel
