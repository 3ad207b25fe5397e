// DllRegisterServer / DllUnregisterServer: the classes' registry scripts and the type library.
#pragma once

#include <windows.h>

namespace rlu::module {

HRESULT RegisterServer(HINSTANCE instance) noexcept;
HRESULT UnregisterServer(HINSTANCE instance) noexcept;

}  // namespace rlu::module
