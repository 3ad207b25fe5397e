// /RegServer and /UnregServer: the agent's two classes as a local server under
// HKLM\Software\Classes (LocalServer32 is the quoted path of this program), their ProgIDs and
// the type library embedded in the program.
#pragma once

#include <windows.h>

#include <string>

namespace rld {

extern const char kAgentProgId[];
extern const char kNotifyProgId[];

// `exePath` is wide: the program may sit in a folder the ANSI code page cannot name.
HRESULT RegisterAgent(const std::wstring& exePath);
// Removes what it can; the first error is returned.
HRESULT UnregisterAgent();

}  // namespace rld
