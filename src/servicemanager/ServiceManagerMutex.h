// The process's handle of the service-manager mutex "RLUpdate_ServiceManager_Mutex", with which
// the service managers of one logon serialise their commands to the update agent. Every
// CServiceManager of the process shares the one handle: the first instance creates it, the last
// closes it. Safe from any thread; objects of several apartments come and go at once.
#pragma once

#include <windows.h>

namespace rlu::service_manager_mutex {

constexpr const char* kName = "RLUpdate_ServiceManager_Mutex";

// Counts one more instance; creates (or opens) the mutex of that name when the process has none
// yet, as a mutex of the logon (coordination/LogonMutex.h): one made first by an elevated
// process is opened with the rights the commands need. A failure leaves no handle, and the next
// instance tries again.
void AddInstance(const char* name = kName) noexcept;
// Counts one instance less; the last one closes the handle.
void RemoveInstance() noexcept;

// The process's handle, or null.
HANDLE Handle() noexcept;
unsigned long InstanceCount() noexcept;

}  // namespace rlu::service_manager_mutex
