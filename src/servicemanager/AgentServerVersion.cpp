// GetAgentVer: the file version of the agent's program, found through the registration of the
// agent's main class.
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "com/AnsiText.h"
#include "com/ComGuard.h"
#include "com/Handles.h"
#include "paths/PathText.h"
#include "servicemanager/CServiceManager.h"

namespace {

constexpr HRESULT kNoRegistration = RLU_E_AGENT_NOT_REGISTERED;
constexpr HRESULT kNoVersionInfo = RLU_E_AGENT_NO_VERSION_INFO;
constexpr HRESULT kVersionInfoUnreadable = RLU_E_AGENT_VERSION_UNREADABLE;
constexpr DWORD kPathSize = rlu::kPathBufferSize;

}  // namespace

STDMETHODIMP CServiceManager::GetAgentVer(BSTR* version) noexcept {
  if (!version) return E_POINTER;
  *version = nullptr;
  return rlu::ComGuard([&]() -> HRESULT {
    wchar_t clsid[40] = {};
    if (!::StringFromGUID2(m_dependencies.agent.AgentClass(), clsid, 40)) return kNoRegistration;
    const std::string keyPath = "Software\\Classes\\CLSID\\" +
                                rlu::AnsiFromWide(clsid, std::wcslen(clsid)).str() +
                                "\\LocalServer32";
    rlu::UniqueRegKey key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, key.put()) !=
        ERROR_SUCCESS) {
      return kNoRegistration;
    }
    char path[kPathSize + 1] = {};
    DWORD size = kPathSize;
    DWORD type = 0;
    if (::RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path),
                           &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
      return kNoRegistration;
    }
    // The value need not end in a NUL; the spare byte gives it one.
    path[size < kPathSize ? size : kPathSize] = '\0';
    std::size_t length = std::strlen(path);
    // Only a value that is wholly one quoted path loses its quotes; with arguments after the
    // closing quote it names no file, and the version lookup says so.
    char* program = path;
    if (length >= 3 && path[0] == '"' && path[length - 1] == '"') {
      path[length - 1] = '\0';
      program = path + 1;
    }

    DWORD handle = 0;
    const DWORD infoSize = ::GetFileVersionInfoSizeA(program, &handle);
    if (infoSize == 0) return kNoVersionInfo;
    std::vector<BYTE> info(infoSize);
    void* fixed = nullptr;
    UINT fixedSize = 0;
    if (!::GetFileVersionInfoA(program, 0, infoSize, info.data()) ||
        !::VerQueryValueA(info.data(), "\\", &fixed, &fixedSize) || !fixed ||
        fixedSize < sizeof(VS_FIXEDFILEINFO)) {
      return kVersionInfoUnreadable;
    }
    const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    char text[64];
    std::snprintf(text, sizeof(text), "%d.%d.%d.%d", HIWORD(numbers->dwFileVersionMS),
                  LOWORD(numbers->dwFileVersionMS), HIWORD(numbers->dwFileVersionLS),
                  LOWORD(numbers->dwFileVersionLS));
    rlu::Bstr result = rlu::BstrFromAnsi(text);
    *version = result.release();
    return S_OK;
  });
}
