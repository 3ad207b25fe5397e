#include "coordination/StatusObjectNames.h"

#include "coordination/LogonMutex.h"

namespace rlu {

StatusObjectNames GlobalStatusObjectNames() noexcept {
  return {"RLUpdate_Global_Status", "RLUpdate_SharedMemory_Mutex"};
}

UniqueHandle OpenStatusMutex(const char* name) noexcept {
  // The agent and the readers run in the same logon, elevated or not.
  return CreateOrOpenLogonMutex(name);
}

}  // namespace rlu
