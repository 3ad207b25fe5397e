#include "Registration.h"

#include <windows.h>

#include <oleauto.h>

#include <string>

#include "ObjectMap.h"
#include "RLUServiceMgr_h.h"
#include "com/Bstr.h"
#include "com/ComGuard.h"
#include "com/ComPtr.h"
#include "com/HResult.h"
#include "com/RegistryScript.h"
#include "servicemanager/TypeLibraryVersion.h"

namespace rlu::module {
namespace {

HRESULT ModulePath(HINSTANCE instance, std::wstring* path) {
  path->assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(instance, path->data(), static_cast<DWORD>(path->size()));
    RLU_RETURN_LAST_ERROR_IF(length == 0);
    if (length < path->size()) {
      path->resize(length);
      return S_OK;
    }
    path->resize(path->size() * 2);
  }
}

HRESULT LoadScript(HINSTANCE instance, UINT id, std::string* script) {
  HRSRC found = ::FindResourceA(instance, MAKEINTRESOURCEA(id), "REGISTRY");
  RLU_RETURN_LAST_ERROR_IF(!found);
  HGLOBAL loaded = ::LoadResource(instance, found);
  RLU_RETURN_LAST_ERROR_IF(!loaded);
  const void* data = ::LockResource(loaded);
  RLU_RETURN_LAST_ERROR_IF(!data);
  script->assign(static_cast<const char*>(data), ::SizeofResource(instance, found));
  return S_OK;
}

std::wstring ClsidText(REFCLSID clsid) {
  wchar_t text[40];
  ::StringFromGUID2(clsid, text, 40);
  return text;
}

HRESULT RunScripts(HINSTANCE instance, const std::wstring& path, ScriptMode mode) {
  // The wide path as it is: the registry takes it through its wide functions, so the module
  // registers from a folder in any language.
  HRESULT first = S_OK;
  for (const ObjectMapEntry& entry : ObjectMap()) {
    std::string script;
    HRESULT hr = LoadScript(instance, entry.registryScript, &script);
    if (SUCCEEDED(hr)) {
      hr = RunRegistryScript(script, mode, {{"MODULE", path}, {"CLSID", ClsidText(*entry.clsid)}});
    }
    // Registration stops at the first failing class; unregistration removes what it can.
    if (FAILED(hr)) {
      if (mode == ScriptMode::Register) return hr;
      if (SUCCEEDED(first)) first = hr;
    }
  }
  return first;
}

}  // namespace

HRESULT RegisterServer(HINSTANCE instance) noexcept {
  return ComGuard([&] {
    std::wstring path;
    RLU_RETURN_IF_FAILED(ModulePath(instance, &path));
    RLU_RETURN_IF_FAILED(RunScripts(instance, path, ScriptMode::Register));
    ComPtr<ITypeLib> library;
    RLU_RETURN_IF_FAILED(::LoadTypeLib(path.c_str(), library.put()));
    return ::RegisterTypeLib(library.get(), path.data(), nullptr);
  });
}

HRESULT UnregisterServer(HINSTANCE instance) noexcept {
  return ComGuard([&] {
    std::wstring path;
    RLU_RETURN_IF_FAILED(ModulePath(instance, &path));
    const HRESULT scripts = RunScripts(instance, path, ScriptMode::Unregister);
    // A type library that is not registered is nothing to remove, as installers expect of a
    // second unregistration; UnRegisterTypeLib itself calls that a failure.
    Bstr registered;
    const bool typeLibraryRegistered = SUCCEEDED(::QueryPathOfRegTypeLib(
        LIBID_SERVICEMGR2003Lib, kTypeLibMajor, kTypeLibMinor, kTypeLibLocale, registered.put()));
    const HRESULT typeLibrary = typeLibraryRegistered
                                    ? ::UnRegisterTypeLib(LIBID_SERVICEMGR2003Lib, kTypeLibMajor,
                                                          kTypeLibMinor, kTypeLibLocale, SYS_WIN64)
                                    : S_OK;
    return FAILED(scripts) ? scripts : typeLibrary;
  });
}

}  // namespace rlu::module
