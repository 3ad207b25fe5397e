// Reads the global status block that the update agent publishes, under the status mutex.
// A reader makes a fresh object for each query; one thread at a time.
#pragma once

#include "com/Handles.h"
#include "coordination/GlobalStatusBlock.h"
#include "coordination/StatusObjectNames.h"

namespace rlu {

class RLUpdateGlobalStatus {
 public:
  // Results of Read.
  enum Result : int {
    kDone = 0,
    kMutexNotObtained = 1,  // also: the wait failed, or the block found is not whole
    kBadBuffer = 2,
    kNoAgent = 4,
    kMapFailed = 5,  // also: the section exists but cannot be opened
  };
  static constexpr DWORD kMutexWaitMs = 5000;

  RLUpdateGlobalStatus() noexcept;
  // For tests: other object names. The texts must outlive the object.
  explicit RLUpdateGlobalStatus(const StatusObjectNames& names) noexcept;
  virtual ~RLUpdateGlobalStatus();
  RLUpdateGlobalStatus(const RLUpdateGlobalStatus&) = delete;
  RLUpdateGlobalStatus& operator=(const RLUpdateGlobalStatus&) = delete;

  // Copies the block into `block`, whose size field the caller has set to 112. On any result but
  // kDone the caller's block is left as it was.
  int Read(GlobalStatusBlock* block) noexcept;

 private:
  GlobalStatusBlock block_;
  UniqueHandle mutex_;
  const char* sectionName_;
};

}  // namespace rlu
