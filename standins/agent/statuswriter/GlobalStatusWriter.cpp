#include "GlobalStatusWriter.h"

#include <utility>

#include "com/HResult.h"
#include "coordination/RLUpdateGlobalStatus.h"

namespace rld {

using rlu::GlobalStatusBlock;
using rlu::kStatusSectionSize;
using rlu::MutexGuard;
using rlu::RLUpdateGlobalStatus;
using rlu::StatusObjectNames;
using rlu::UniqueHandle;
using rlu::UniqueMappedView;

HRESULT GlobalStatusWriter::Create(const StatusObjectNames& names) noexcept {
  UniqueHandle mutex = rlu::OpenStatusMutex(names.mutex);
  RLU_RETURN_LAST_ERROR_IF(!mutex);
  // Readers open the section only while holding the mutex, so a new section gets its first whole
  // block before anyone can look at its zeros.
  MutexGuard guard(mutex.get(), RLUpdateGlobalStatus::kMutexWaitMs);
  if (!guard.owned()) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  UniqueHandle section(::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            kStatusSectionSize, names.section));
  RLU_RETURN_LAST_ERROR_IF(!section);
  const bool created = ::GetLastError() != ERROR_ALREADY_EXISTS;
  UniqueMappedView view(::MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, 0));
  RLU_RETURN_LAST_ERROR_IF(!view);
  if (created) {
    const GlobalStatusBlock empty;
    std::memcpy(view.get(), &empty, sizeof(empty));
  }
  mutex_ = std::move(mutex);
  section_ = std::move(section);
  view_ = std::move(view);
  return S_OK;
}

HRESULT GlobalStatusWriter::Write(const GlobalStatusBlock& block) noexcept {
  if (!view_) return E_UNEXPECTED;
  if (!rlu::IsWholeStatusBlock(block)) return E_INVALIDARG;
  // After an abandoned wait the whole block is rewritten here, which makes it whole again.
  MutexGuard guard(mutex_.get(), RLUpdateGlobalStatus::kMutexWaitMs);
  if (!guard.owned()) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  std::memcpy(view_.get(), &block, sizeof(block));
  return S_OK;
}

}  // namespace rld
