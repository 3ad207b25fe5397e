// What the commands of rlsvc share: the service manager opened for one installed product, and
// the texts its answers are printed as.
#pragma once

#include <windows.h>

#include <string>

#include "RLUServiceMgr_h.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"

namespace rlsvc {

inline constexpr wchar_t kProgId[] = L"RLDServiceMgr2003.ServiceManager2003";

// A service manager initialised for one installed product; none when it cannot be created or
// initialised (the reason goes to stderr).
rlu::ComPtr<IServiceManager> OpenProduct(const char* version, const char* flavor,
                                         const char* appPath);

// The text in the console's code page; "(none)" for a null BSTR.
std::string Text(BSTR text);
inline std::string Text(const rlu::Bstr& text) { return Text(text.get()); }

// The name of a common HRESULT ("S_OK", "E_FAIL", ...), else its number.
std::string ResultText(HRESULT hr);

}  // namespace rlsvc
