// Where the code that is running lives: product libraries are loaded by full path from the
// folder of this module, never through the search path.
#pragma once

#include <windows.h>

#include <string>

namespace rlu {

// The module (DLL or program) that contains this code.
HMODULE ThisModule() noexcept;
// Its full path, or an empty text when Windows cannot tell.
std::string ThisModulePath();
// Its folder, ending in a backslash (empty when unknown).
std::string ThisModuleFolder();

}  // namespace rlu
