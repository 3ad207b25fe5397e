/*
 * One atomic count serves the whole module, so callers on different threads need no lock.
 */
#include "com/ModuleLock.h"

#include <atomic>

namespace rlu::module {
namespace {
std::atomic<long> g_lockCount{0};
}

void Lock() noexcept { ++g_lockCount; }
void Unlock() noexcept { --g_lockCount; }
long LockCount() noexcept { return g_lockCount.load(); }

}  // namespace rlu::module
