// The named objects through which the update agent and every reader share the global status.
#pragma once

#include "com/Handles.h"

namespace rlu {

struct StatusObjectNames {
  const char* section;
  const char* mutex;
};

// The machine-wide names. Tests pass names of their own so that they can run side by side.
StatusObjectNames GlobalStatusObjectNames() noexcept;

// Opens the status mutex, creating it unowned when nobody has yet. Null when neither works.
UniqueHandle OpenStatusMutex(const char* name) noexcept;

}  // namespace rlu
