#include "ChannelFile.h"

#include <string_view>

#include "AtomicFileWriter.h"
#include "channelstore/RLUChannelExports.h"

namespace rlu::channel {
namespace {

// Writers hold the lock for one read, one rewrite and one rename, or for one transaction of at
// most kTransactionLimitMs; a holder slower than this is stuck.
constexpr DWORD kWriterLockWaitMs = 10000;
static_assert(ChannelFile::kTransactionLimitMs < kWriterLockWaitMs);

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

}  // namespace

struct ChannelFile::Transaction {
  std::unique_ptr<MutexGuard> guard;
  IniDocument document;
  bool existed = false;
  bool changed = false;
  // An inner end that did not commit, or the time limit passed: the outermost end writes
  // nothing.
  bool aborted = false;
  bool expired = false;
  int depth = 1;
  ULONGLONG deadline = 0;
};

ChannelFile::ChannelFile(ChannelFilePath path, std::shared_ptr<const ChannelSnapshot> earlier)
    : ChannelFile(path, OpenChannelObjects(path.identity(), ChangeCounter::kSize),
                  std::move(earlier)) {}

ChannelFile::ChannelFile(ChannelFilePath path, ChannelObjects objects,
                         std::shared_ptr<const ChannelSnapshot> earlier)
    : path_(std::move(path)),
      confirmed_(path_.named()),
      global_(objects.global),
      writerLock_(std::move(objects.writerLock)),
      changes_(std::move(objects.changeCounter)),
      earlier_(std::move(earlier)) {}

ChannelFile::~ChannelFile() = default;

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

bool ChannelFile::currentCopy(const std::shared_ptr<const ChannelSnapshot>& snapshot) const {
  // Writers count before they change the file, so an unchanged count means no writer of this
  // store has touched it since the copy was read; the stamp covers everyone else.
  if (!snapshot || !changes_.available() || snapshot->changes != changes_.value()) return false;
  FileStamp now;
  return QueryStamp(path_.extended(), &now) && now == snapshot->stamp;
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

int ChannelFile::read(std::shared_ptr<const IniDocument>* out) {
  if (inTransaction()) {
    const int usable = usableTransaction();
    if (usable != kChannelOk) return usable;
    // An aliasing pointer: the transaction's copy, seen only by its own thread.
    *out = std::shared_ptr<const IniDocument>(std::shared_ptr<const IniDocument>(),
                                              &transaction_->document);
    return kChannelOk;
  }
  std::shared_ptr<const ChannelSnapshot> snapshot = cached();
  if (currentCopy(snapshot)) {
    *out = snapshot->document;
    return kChannelOk;
  }
  if (identityStale()) return kChannelIdentityChanged;
  // Atomic writers only ever replace the file whole, so a reader needs no lock unless someone
  // rewrites it in place, or wrote while we read (the count tells both).
  // The count is taken before the mark is looked at: a rewrite in place that starts after the
  // look bumps the count, so the read is not trusted.
  const long long before = changes_.value();
  if (changes_.available() && !changes_.inPlace()) {
    const ReadStatus status = load(&snapshot);
    if (!changes_.inPlace() && changes_.value() == before) {
      if (status == ReadStatus::kOk) {
        remember(snapshot);
        *out = snapshot->document;
        return kChannelOk;
      }
      remember(nullptr);
      return kChannelFileError;
    }
  }
  if (!writerLock_) return kChannelInternalError;
  MutexGuard guard(writerLock_.get(), kWriterLockWaitMs);
  if (!guard.owned()) return kChannelBusy;
  if (load(&snapshot) != ReadStatus::kOk) {
    remember(nullptr);
    return kChannelFileError;
  }
  remember(snapshot);
  *out = snapshot->document;
  return kChannelOk;
}

ReadStatus ChannelFile::current(std::shared_ptr<const ChannelSnapshot>* out) const {
  std::shared_ptr<const ChannelSnapshot> snapshot = cached();
  if (currentCopy(snapshot)) {
    *out = std::move(snapshot);
    return ReadStatus::kOk;
  }
  return load(out);
}

ReadStatus ChannelFile::load(std::shared_ptr<const ChannelSnapshot>* out) const {
  auto snapshot = std::make_shared<ChannelSnapshot>();
  snapshot->changes = changes_.value();
  const ReadStatus status = ReadWholeFile(path_.extended(), &snapshot->text, &snapshot->stamp);
  if (status != ReadStatus::kOk) return status;
  if (IsWideText(snapshot->text)) return ReadStatus::kUnreadable;
  // Unchanged text (a stamp touched by someone else, a count bumped by a write of equal text,
  // a counter made anew since an earlier ChannelFile read it) needs no new parse.
  std::shared_ptr<const ChannelSnapshot> previous;
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    previous = cached_ ? cached_ : earlier_;
  }
  snapshot->document =
      previous && previous->text == snapshot->text
          ? previous->document
          : std::make_shared<const IniDocument>(IniDocument::Parse(snapshot->text));
  *out = std::move(snapshot);
  return ReadStatus::kOk;
}

int ChannelFile::lockForWriting(std::unique_ptr<MutexGuard>* guard) {
  if (!writerLock_) return kChannelInternalError;
  auto held = std::make_unique<MutexGuard>(writerLock_.get(), kWriterLockWaitMs);
  if (!held->owned()) return kChannelBusy;
  if (held->abandoned()) {
    // Its holder died; the file is whole because every write replaces it in one rename, but a
    // temporary file it was writing may be left beside it, and its in-place mark.
    ::DeleteFileW(path_.temporary().c_str());
    changes_.clearInPlace();
  }
  if (identityStale()) return kChannelIdentityChanged;
  *guard = std::move(held);
  return kChannelOk;
}

int ChannelFile::write(IniDocument document, bool existed) {
  if (existed && IsReadOnly(path_.extended())) return kChannelWriteFailed;
  auto next = std::make_shared<ChannelSnapshot>();
  next->text = document.Serialize();
  // Counted before the file changes: a writer killed right after its rename must still make
  // every cached copy stale. A count without a change only costs one reread.
  next->changes = changes_.bump();
  if (!ReplaceFileAtomically(path_.extended(), path_.temporary(), next->text)) {
    return kChannelWriteFailed;
  }
  if (!QueryStamp(path_.extended(), &next->stamp)) {
    remember(nullptr);
    return kChannelOk;
  }
  next->document = std::make_shared<const IniDocument>(std::move(document));
  remember(std::move(next));
  return kChannelOk;
}

int ChannelFile::update(const Change& change) {
  if (inTransaction()) {
    const int usable = usableTransaction();
    if (usable != kChannelOk) return usable;
    if (change(transaction_->document)) transaction_->changed = true;
    return kChannelOk;
  }
  std::unique_ptr<MutexGuard> guard;
  const int locked = lockForWriting(&guard);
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
  if (inTransaction()) {
    // The transaction's end writes the file the way those functions read it.
    return update([&](IniDocument& document) {
      return value ? document.set(section, key, value) : document.remove(section, key);
    });
  }
  std::unique_ptr<MutexGuard> guard;
  const int locked = lockForWriting(&guard);
  if (locked != kChannelOk) return locked;
  const std::string encoded = value ? EncodeValue(value) : std::string();
  changes_.beginInPlace();
  changes_.bump();
  remember(nullptr);
  const BOOL written = ::WritePrivateProfileStringA(
      section.c_str(), key.c_str(), value ? encoded.c_str() : nullptr, path_.full().c_str());
  changes_.endInPlace();
  return written ? kChannelOk : kChannelWriteFailed;
}

int ChannelFile::usableTransaction() {
  Transaction& transaction = *transaction_;
  if (transaction.expired) return kChannelBusy;
  if (::GetTickCount64() > transaction.deadline) {
    // Other writers are waiting: let them have the file as it was.
    transaction.expired = true;
    transaction.guard.reset();
    return kChannelBusy;
  }
  return kChannelOk;
}

int ChannelFile::begin() {
  if (inTransaction()) {
    ++transaction_->depth;
    return kChannelOk;
  }
  auto transaction = std::make_unique<Transaction>();
  const int locked = lockForWriting(&transaction->guard);
  if (locked != kChannelOk) return locked;
  std::shared_ptr<const ChannelSnapshot> snapshot;
  const ReadStatus status = current(&snapshot);
  if (status == ReadStatus::kUnreadable) return kChannelFileError;
  if (status == ReadStatus::kOk) {
    remember(snapshot);
    transaction->document = *snapshot->document;
    transaction->existed = true;
  }
  transaction->deadline = ::GetTickCount64() + kTransactionLimitMs;
  transaction_ = std::move(transaction);
  owner_ = ::GetCurrentThreadId();
  return kChannelOk;
}

int ChannelFile::end(bool commit) {
  if (!inTransaction()) return kChannelInvalidArgument;
  Transaction& transaction = *transaction_;
  if (--transaction.depth > 0) {
    if (!commit) transaction.aborted = true;
    return kChannelOk;
  }
  int result = kChannelOk;
  if (commit) {
    if (usableTransaction() != kChannelOk) {
      result = kChannelBusy;
    } else if (transaction.aborted) {
      result = kChannelAborted;
    } else if (transaction.changed) {
      result = write(std::move(transaction.document), transaction.existed);
    }
  }
  owner_ = 0;
  // Releases the lock, on the thread that took it.
  transaction_.reset();
  return result;
}

}  // namespace rlu::channel
