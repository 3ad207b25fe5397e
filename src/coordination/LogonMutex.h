// The named mutexes that every process of one Windows logon shares (the service-manager mutex and
// the status block's mutex). Whoever comes first creates one: a standard process, or an elevated
// installer of the same user whose default security would shut the standard processes out.
#pragma once

#include "com/Handles.h"

namespace rlu {

// What a process needs of a mutex it did not create: waiting for it and releasing it.
constexpr DWORD kLogonMutexUserAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// Creates the mutex unowned, with a descriptor that gives every user of the logon the access
// above (SYSTEM and the administrators full access), or opens an existing one: with full access
// where its security allows, else with the access above. Null when neither works.
UniqueHandle CreateOrOpenLogonMutex(const char* name) noexcept;

}  // namespace rlu
