// The update agent's side of the global status: owns the section (it exists as long as this
// object does) and writes whole blocks into it under the status mutex. The block's layout and the
// names are the readers' (coordination/); only the agent and tests that play it write.
#pragma once

#include "com/Handles.h"
#include "coordination/GlobalStatusBlock.h"
#include "coordination/StatusObjectNames.h"

namespace rld {

class GlobalStatusWriter {
 public:
  GlobalStatusWriter() noexcept = default;
  GlobalStatusWriter(const GlobalStatusWriter&) = delete;
  GlobalStatusWriter& operator=(const GlobalStatusWriter&) = delete;

  // Creates the section (or opens the one that exists) and the mutex. A new section starts with
  // an empty block: size 112, everything else zero.
  HRESULT Create(const rlu::StatusObjectNames& names = rlu::GlobalStatusObjectNames()) noexcept;
  // E_INVALIDARG for a block a reader could not trust; ERROR_TIMEOUT when the mutex stays busy.
  HRESULT Write(const rlu::GlobalStatusBlock& block) noexcept;

 private:
  rlu::UniqueHandle mutex_;
  rlu::UniqueHandle section_;
  rlu::UniqueMappedView view_;
};

}  // namespace rld
