#include "ChangeCounter.h"

namespace rlu::channel {

ChangeCounter::ChangeCounter(const std::string& name) {
  // A new mapping starts zeroed; later processes open the same one.
  mapping_.reset(::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(LONG64), name.c_str()));
  if (!mapping_) return;
  view_.reset(
      ::MapViewOfFile(mapping_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(LONG64)));
  if (view_) count_ = static_cast<volatile LONG64*>(view_.get());
}

long long ChangeCounter::value() const noexcept {
  return count_ ? ::InterlockedCompareExchange64(count_, 0, 0) : 0;
}

long long ChangeCounter::bump() noexcept { return count_ ? ::InterlockedIncrement64(count_) : 0; }

}  // namespace rlu::channel
