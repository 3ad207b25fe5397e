// Registration of the install-info classes, one per channel, under
// HKLM\Software\Classes: both ProgIDs, the class key with its in-process server and the channel
// it answers for (value "Channel", which DllGetClassObject reads back).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace rld {

// The channels DllRegisterServer registers when no list is given (see README.md).
const std::vector<std::string>& DefaultInstallInfoChannels();

// Stops at the first channel that fails and returns its error.
// `module` is wide: the DLL may sit in a folder the ANSI code page cannot name.
HRESULT RegisterInstallInfo(const std::vector<std::string>& channels, const std::wstring& module);
// Removes what it can; the first error is returned.
HRESULT UnregisterInstallInfo(const std::vector<std::string>& channels);

// The channel a registered install-info class answers for: S_OK only when the class key names a
// valid channel whose class identifier is this one (so a stray key cannot borrow this DLL).
HRESULT RegisteredInstallInfoChannel(REFCLSID clsid, std::string* channel);

}  // namespace rld
