// The module's lock count: live objects, outstanding LockServer(TRUE) calls and class factories
// that a client holds. DllCanUnloadNow answers S_OK only at zero. Safe from any thread.
#pragma once

namespace rlu::module {

void Lock() noexcept;
void Unlock() noexcept;
long LockCount() noexcept;

}  // namespace rlu::module
