#include "ChannelFile.h"

#include <string_view>

#include "AtomicFileWriter.h"
#include "ChannelObjectNames.h"
#include "channelstore/RLUChannelExports.h"

namespace rlu::channel {
namespace {

// Writers hold the lock for one read, one rewrite and one rename; a holder this slow is stuck.
constexpr DWORD kWriterLockWaitMs = 10000;

bool IsReadOnly(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// A file saved as UTF-16 reads as nonsense byte by byte, and rewriting it would ruin it.
bool IsWideText(std::string_view text) {
  return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
}

}  // namespace

ChannelFile::ChannelFile(ChannelFilePath path)
    : path_(std::move(path)), changes_(ObjectNamesFor(path_.identity()).changeCounter) {
  writerLock_.reset(
      ::CreateMutexA(nullptr, FALSE, ObjectNamesFor(path_.identity()).writerLock.c_str()));
}

std::shared_ptr<const ChannelSnapshot> ChannelFile::cached() const {
  std::lock_guard<std::mutex> lock(cacheMutex_);
  return cached_;
}

void ChannelFile::remember(std::shared_ptr<const ChannelSnapshot> snapshot) {
  std::lock_guard<std::mutex> lock(cacheMutex_);
  cached_ = std::move(snapshot);
}

int ChannelFile::read(std::shared_ptr<const ChannelSnapshot>* out) {
  // Writers count before they change the file, so an unchanged count means no writer of this
  // store has touched it since the copy was read; the stamp covers everyone else.
  std::shared_ptr<const ChannelSnapshot> snapshot = cached();
  if (snapshot && changes_.available() && snapshot->changes == changes_.value()) {
    FileStamp now;
    if (QueryStamp(path_.extended(), &now) && now == snapshot->stamp) {
      *out = std::move(snapshot);
      return kChannelOk;
    }
  }
  if (!writerLock_) return kChannelInternalError;
  // Read under the lock too, so that a write through Windows' profile functions, which rewrite
  // the file in place, is never seen half done.
  MutexGuard guard(writerLock_.get(), kWriterLockWaitMs);
  if (!guard.owned()) return kChannelBusy;
  if (load(&snapshot) != ReadStatus::kOk) {
    remember(nullptr);
    return kChannelFileError;
  }
  remember(snapshot);
  *out = std::move(snapshot);
  return kChannelOk;
}

ReadStatus ChannelFile::load(std::shared_ptr<const ChannelSnapshot>* out) const {
  auto snapshot = std::make_shared<ChannelSnapshot>();
  snapshot->changes = changes_.value();
  const ReadStatus status = ReadWholeFile(path_.extended(), &snapshot->text, &snapshot->stamp);
  if (status != ReadStatus::kOk) return status;
  if (IsWideText(snapshot->text)) return ReadStatus::kUnreadable;
  // Unchanged text (a stamp touched by someone else, a count bumped by a write of equal text)
  // needs no new parse.
  const std::shared_ptr<const ChannelSnapshot> previous = cached();
  snapshot->document =
      previous && previous->text == snapshot->text
          ? previous->document
          : std::make_shared<const IniDocument>(IniDocument::Parse(snapshot->text));
  *out = std::move(snapshot);
  return ReadStatus::kOk;
}

int ChannelFile::update(const Change& change) {
  if (!writerLock_) return kChannelInternalError;
  // An abandoned lock is taken over: its holder died, but the file is whole because every
  // write replaces it in one rename; its temporary file is simply written over.
  MutexGuard guard(writerLock_.get(), kWriterLockWaitMs);
  if (!guard.owned()) return kChannelBusy;

  std::shared_ptr<const ChannelSnapshot> current;
  const ReadStatus status = load(&current);
  // A file that exists but cannot be read must not be replaced by what little we know of it.
  if (status == ReadStatus::kUnreadable) return kChannelFileError;
  IniDocument document = status == ReadStatus::kOk ? *current->document : IniDocument();
  remember(current);
  if (!change(document)) return kChannelOk;
  if (status == ReadStatus::kOk && IsReadOnly(path_.extended())) return kChannelWriteFailed;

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

int ChannelFile::updateWithProfileFunctions(const std::string& section, const std::string& key,
                                            const char* value) {
  if (!writerLock_) return kChannelInternalError;
  MutexGuard guard(writerLock_.get(), kWriterLockWaitMs);
  if (!guard.owned()) return kChannelBusy;
  const std::string encoded = value ? EncodeValue(value) : std::string();
  changes_.bump();
  remember(nullptr);
  const BOOL written = ::WritePrivateProfileStringA(
      section.c_str(), key.c_str(), value ? encoded.c_str() : nullptr, path_.full().c_str());
  return written ? kChannelOk : kChannelWriteFailed;
}

}  // namespace rlu::channel
