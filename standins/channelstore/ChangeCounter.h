// A count of the writes made to one channel file, in memory shared by every process that uses
// the file. A file's size and write time alone can miss a change: two writes of the same length
// may fall into one tick of the file time. Every writer counts its write here while it holds the
// writer lock, so a cached copy taken at count N is current exactly while the count is still N
// (and the file's stamp, which covers writers that are not this store, is unchanged).
#pragma once

#include <string>

#include "com/Handles.h"

namespace rlu::channel {

class ChangeCounter {
 public:
  explicit ChangeCounter(const std::string& name);
  ChangeCounter(const ChangeCounter&) = delete;
  ChangeCounter& operator=(const ChangeCounter&) = delete;

  // False when the shared memory could not be made; nothing can then be trusted from a cache.
  bool available() const noexcept { return count_ != nullptr; }
  long long value() const noexcept;
  // Counts one write and answers the new count.
  long long bump() noexcept;

 private:
  UniqueHandle mapping_;
  UniqueMappedView view_;
  volatile LONG64* count_ = nullptr;
};

}  // namespace rlu::channel
