#include "coordination/RLUpdateGlobalStatus.h"

namespace rlu {

RLUpdateGlobalStatus::RLUpdateGlobalStatus() noexcept
    : RLUpdateGlobalStatus(GlobalStatusObjectNames()) {}

RLUpdateGlobalStatus::RLUpdateGlobalStatus(const StatusObjectNames& names) noexcept
    : mutex_(OpenStatusMutex(names.mutex)), sectionName_(names.section) {}

RLUpdateGlobalStatus::~RLUpdateGlobalStatus() = default;

int RLUpdateGlobalStatus::Read(GlobalStatusBlock* block) noexcept {
  // An abandoned wait still hands the mutex over; the guard releases it either way, so a reader
  // never keeps it.
  MutexGuard guard(mutex_.get(), kMutexWaitMs);
  if (!guard.owned()) return kMutexNotObtained;
  if (block == nullptr || block->size != kStatusBlockSize) return kBadBuffer;

  UniqueHandle section(::OpenFileMappingA(FILE_MAP_READ, FALSE, sectionName_));
  // Only a missing section means no agent; one this reader may not open is an agent running
  // under another account, and taking it for none would start a second one.
  if (!section) return ::GetLastError() == ERROR_FILE_NOT_FOUND ? kNoAgent : kMapFailed;
  UniqueMappedView view(::MapViewOfFile(section.get(), FILE_MAP_READ, 0, 0, 0));
  if (!view) return kMapFailed;
  std::memcpy(&block_, view.get(), sizeof(block_));
  view.reset();
  section.reset();

  // A writer that died holding the mutex may have left half a block. The check runs after every
  // wait, not only the abandoned one: the next reader's wait is normal again, yet the block is
  // still the torn one until the agent writes a new one.
  if (!IsWholeStatusBlock(block_)) return kMutexNotObtained;
  *block = block_;
  return kDone;
}

}  // namespace rlu
