#include "coordination/StatusObjectNames.h"

namespace rlu {

StatusObjectNames GlobalStatusObjectNames() noexcept {
  return {"RLUpdate_Global_Status", "RLUpdate_SharedMemory_Mutex"};
}

UniqueHandle OpenStatusMutex(const char* name) noexcept {
  // Default security: the agent and the readers run in the same logon. When the mutex exists
  // with a tighter security than full access, waiting and releasing are all a reader needs.
  UniqueHandle mutex(::CreateMutexA(nullptr, FALSE, name));
  if (!mutex && ::GetLastError() == ERROR_ACCESS_DENIED) {
    mutex.reset(::OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name));
  }
  return mutex;
}

}  // namespace rlu
