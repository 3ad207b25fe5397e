/*
 * Stores each channel's flag as a DWORD of 0 or 1 in the current user's hive, so every Windows
 * user has flags of their own.
 */
#include "InstallPendingFlags.h"

#include "com/Handles.h"

namespace rld {

const char kInstallPendingKey[] = "Software\\Brenik\\RLUpdate\\InstallPending";

HRESULT SetInstallPendingFlag(const std::string& channel, bool pending) noexcept {
  // An empty name would address the key's default value instead of a channel's.
  if (channel.empty()) return E_INVALIDARG;
  rlu::UniqueRegKey key;
  // Opens the key when it exists and creates it otherwise, so the first write needs no setup.
  LONG result = ::RegCreateKeyExA(HKEY_CURRENT_USER, kInstallPendingKey, 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, key.put(), nullptr);
  if (result != ERROR_SUCCESS) return HRESULT_FROM_WIN32(result);
  const DWORD value = pending ? 1 : 0;
  result = ::RegSetValueExA(key.get(), channel.c_str(), 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&value), sizeof(value));
  return HRESULT_FROM_WIN32(result);
}

HRESULT ReadInstallPendingFlag(const std::string& channel, long* pending) noexcept {
  if (!pending) return E_POINTER;
  *pending = 0;
  if (channel.empty()) return E_INVALIDARG;
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LONG result = ::RegGetValueA(HKEY_CURRENT_USER, kInstallPendingKey, channel.c_str(),
                                     RRF_RT_REG_DWORD, nullptr, &value, &size);
  // A missing key gives this error as well as a missing value; both leave the answer at 0.
  if (result == ERROR_FILE_NOT_FOUND) return S_OK;
  if (result != ERROR_SUCCESS) return HRESULT_FROM_WIN32(result);
  *pending = value != 0 ? 1 : 0;
  return S_OK;
}

}  // namespace rld
