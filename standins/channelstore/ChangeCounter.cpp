/*
 * Maps the shared memory and touches its two fields only through interlocked calls, so every
 * process sees whole 64-bit values. Without a mapping shared_ stays null: reads then give 0 or
 * false, and writes do nothing.
 */
#include "ChangeCounter.h"

namespace rlu::channel {

static_assert(sizeof(LONG64) * 2 == ChangeCounter::kSize);

ChangeCounter::ChangeCounter(UniqueHandle mapping) : mapping_(std::move(mapping)) {
  // A new mapping starts zeroed; later processes open the same one.
  if (!mapping_) return;
  view_.reset(::MapViewOfFile(mapping_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kSize));
  if (view_) shared_ = static_cast<Shared*>(view_.get());
}

long long ChangeCounter::value() const noexcept {
  // Exchanging 0 for 0 changes nothing but reads atomically, even in a 32-bit process.
  return shared_ ? ::InterlockedCompareExchange64(&shared_->changes, 0, 0) : 0;
}

long long ChangeCounter::bump() noexcept {
  return shared_ ? ::InterlockedIncrement64(&shared_->changes) : 0;
}

void ChangeCounter::beginInPlace() noexcept {
  if (shared_) ::InterlockedExchange64(&shared_->inPlace, 1);
}

void ChangeCounter::endInPlace() noexcept { clearInPlace(); }

void ChangeCounter::clearInPlace() noexcept {
  if (shared_) ::InterlockedExchange64(&shared_->inPlace, 0);
}

bool ChangeCounter::inPlace() const noexcept {
  return shared_ && ::InterlockedCompareExchange64(&shared_->inPlace, 0, 0) != 0;
}

}  // namespace rlu::channel
