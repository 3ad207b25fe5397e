// Declares the classes that RLUServiceMgr.dll exports for other modules of the product.
// Inside the DLL they are exported; a module linking the import library imports them; the
// project's own unit tests link the code statically (RLUSERVICEMGR_STATIC).
#pragma once

#if defined(RLUSERVICEMGR_BUILD)
#define RLUSERVICEMGR_API __declspec(dllexport)
#elif defined(RLUSERVICEMGR_STATIC)
#define RLUSERVICEMGR_API
#else
#define RLUSERVICEMGR_API __declspec(dllimport)
#endif
