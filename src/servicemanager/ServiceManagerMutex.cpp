#include "servicemanager/ServiceManagerMutex.h"

#include <atomic>

#include "com/Handles.h"
#include "coordination/LogonMutex.h"

namespace rlu::service_manager_mutex {
namespace {

// The count and the handle change together: an instance going away must not close the handle
// that one being made has just decided to share.
SRWLOCK g_lock = SRWLOCK_INIT;
std::atomic<unsigned long> g_instances{0};
UniqueHandle g_mutex;

class ExclusiveLock {
 public:
  ExclusiveLock() noexcept { ::AcquireSRWLockExclusive(&g_lock); }
  ~ExclusiveLock() { ::ReleaseSRWLockExclusive(&g_lock); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;
};

}  // namespace

void AddInstance(const char* name) noexcept {
  ExclusiveLock lock;
  if (!g_mutex) g_mutex = CreateOrOpenLogonMutex(name);
  ++g_instances;
}

void RemoveInstance() noexcept {
  ExclusiveLock lock;
  if (--g_instances == 0) g_mutex.reset();
}

HANDLE Handle() noexcept {
  ExclusiveLock lock;
  return g_mutex.get();
}

unsigned long InstanceCount() noexcept { return g_instances.load(); }

}  // namespace rlu::service_manager_mutex
