// Where the code that is running lives: product libraries are loaded by full path from the
// folder of this module, never through the search path. The folder may be named in any language,
// so it is read and used as wide text.
#pragma once

#include <windows.h>

#include <string>

namespace rlu {

// The module (DLL or program) that contains this code.
HMODULE ThisModule() noexcept;
// Its full path, or an empty text when Windows cannot tell.
std::wstring ThisModulePathW();
// Its folder, ending in a backslash (empty when unknown).
std::wstring ThisModuleFolderW();
// The same in the process's ANSI code page, for callers whose folder is known to have an exact
// ANSI form (tests and tools in their build folder): empty when it has none, never a look-alike.
std::string ThisModulePath();
std::string ThisModuleFolder();

}  // namespace rlu
