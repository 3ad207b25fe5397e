// A count of the writes made to one channel file, in memory shared by every process that uses
// the file. A file's size and write time alone can miss a change: two writes of the same length
// may fall into one tick of the file time. Every writer counts its write here while it holds the
// writer lock, so a cached copy taken at count N is current exactly while the count is still N
// (and the file's stamp, which covers writers that are not this store, is unchanged).
//
// Beside the count it says whether a writer is rewriting the file in place (through Windows'
// profile functions) rather than replacing it: only then can a reader see a half-written file.
#pragma once

#include <windows.h>

#include "com/Handles.h"

namespace rlu::channel {

class ChangeCounter {
 public:
  // Size of the shared memory.
  static constexpr unsigned long kSize = 2 * sizeof(LONG64);

  // Maps `mapping` (which may be null: the counter is then unavailable).
  explicit ChangeCounter(UniqueHandle mapping);
  ChangeCounter(const ChangeCounter&) = delete;
  ChangeCounter& operator=(const ChangeCounter&) = delete;

  // False when the shared memory could not be made; nothing can then be trusted from a cache.
  bool available() const noexcept { return shared_ != nullptr; }
  long long value() const noexcept;
  // Counts one write and answers the new count.
  long long bump() noexcept;

  // Around a rewrite in place, under the writer lock.
  void beginInPlace() noexcept;
  void endInPlace() noexcept;
  // Clears the mark of a writer that died in the middle of a rewrite in place.
  void clearInPlace() noexcept;
  bool inPlace() const noexcept;

 private:
  struct Shared {
    LONG64 changes;
    LONG64 inPlace;
  };

  UniqueHandle mapping_;
  UniqueMappedView view_;
  Shared* shared_ = nullptr;
};

}  // namespace rlu::channel
