// The install-pending flag of each channel, shared by the agent (which sets it when it has
// something to install) and the install-info objects (which answer it): a DWORD value named after
// the channel under HKCU\Software\Brenik\RLUpdate\InstallPending. A missing value means 0.
#pragma once

#include <windows.h>

#include <string>

namespace rld {

extern const char kInstallPendingKey[];

HRESULT SetInstallPendingFlag(const std::string& channel, bool pending) noexcept;
// S_OK with 0 or 1; the registry's error when the value exists but cannot be read as a DWORD.
HRESULT ReadInstallPendingFlag(const std::string& channel, long* pending) noexcept;

}  // namespace rld
