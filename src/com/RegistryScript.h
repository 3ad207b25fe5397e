// Registry scripts in the style of an in-process server's .rgs resources:
//
//   HKCR
//   {
//     NoRemove CLSID
//     {
//       ForceRemove %CLSID% = s 'Service Class'
//       {
//         InprocServer32 = s '%MODULE%'
//         {
//           val ThreadingModel = s 'both'
//         }
//       }
//     }
//   }
//
// Registering creates every key and value (ForceRemove first deletes the key with everything
// below it). Unregistering deletes every key the script names, except NoRemove keys, whose
// children are visited instead. %NAME% is replaced from the given table, %% stands for %.
// The script is UTF-8 text and the registry is written through its wide functions, so key names
// and values (a module path in any language) arrive exactly as given.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace rlu {

using ScriptReplacements = std::map<std::string, std::wstring>;
// Where the script's root names (HKCR, HKCU, HKLM, ...) lead; tests point them at scratch keys.
using ScriptRoots = std::map<std::string, HKEY>;

enum class ScriptMode { Register, Unregister };

// The standard roots: HKCR/HKEY_CLASSES_ROOT, HKCU/HKEY_CURRENT_USER, HKLM/HKEY_LOCAL_MACHINE.
const ScriptRoots& StandardScriptRoots();

// S_OK, HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a script that does not parse (nothing is
// written then), or the registry's error for the first key or value that failed.
HRESULT RunRegistryScript(const std::string& script, ScriptMode mode,
                          const ScriptReplacements& replacements,
                          const ScriptRoots& roots = StandardScriptRoots());

}  // namespace rlu
