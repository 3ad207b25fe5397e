// The functions exported by the product's updater library, TarnUpdate.dll. The library itself
// defines them; the service manager reaches them only through UpdaterLibrary (UpdaterLibrary.h).
#pragma once

#include <windows.h>

#ifdef TARNUPDATE_BUILD
#define TARNUPDATE_API extern "C" __declspec(dllexport)
#else
#define TARNUPDATE_API extern "C" __declspec(dllimport)
#endif

// Whether the updater's own update must be installed first, for the application in `appPath`.
TARNUPDATE_API BOOL WINAPI IsTarnToBeForceApplied(const char* appPath);
// How many instances of the host application run. The argument is reserved: callers pass 0.
TARNUPDATE_API int WINAPI GetCountOfRlInstances(int reserved);
