// The download folder of the product: shared with other installations or local.
#include <mbstring.h>

#include <cstring>

#include "com/AnsiText.h"
#include "com/ComGuard.h"
#include "servicemanager/CServiceManager.h"
#include "servicemanager/StoreResult.h"

namespace {

constexpr char kChannelInfo[] = "ChannelInfo";
constexpr HRESULT kStoreReadFailed = 0x800400E8;

}  // namespace

STDMETHODIMP CServiceManager::GetSharedDownloadDir(BSTR* path, VARIANT_BOOL* shared) noexcept {
  if (path) *path = nullptr;
  if (shared) *shared = VARIANT_FALSE;
  if (!path || !shared) return E_POINTER;
  return rlu::ComGuard([&]() -> HRESULT {
    rlu::Bstr folder = rlu::BstrFromAnsi(m_paths.GetDownloadBaseDir());
    char value[kTextSize];
    const int read = ReadValue(kChannelInfo, "DownloadDirectoryShared", value);
    // The folder is the caller's even when the flag cannot be read.
    *path = folder.release();
    if (read != 0) return kStoreReadFailed;
    if (std::strcmp(value, "1") == 0) *shared = VARIANT_TRUE;
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::SetSharedDownloadDir(BSTR channelName, VARIANT_BOOL shared) noexcept {
  return rlu::ComGuard([&] {
    const int flagged = WriteValue(kChannelInfo, "DownloadDirectoryShared", shared ? "1" : "0");
    if (flagged != 0 || !shared) return rlu::HResultFromStoreResult(flagged);
    return rlu::HResultFromStoreResult(
        WriteValue(kChannelInfo, "DownloadDirectory", rlu::AnsiFromBstr(channelName).c_str()));
  });
}

HRESULT CServiceManager::GetDownloadBaseDirectory(BSTR* directory) noexcept {
  if (!directory) return E_POINTER;
  *directory = nullptr;
  return rlu::ComGuard([&] {
    *directory = rlu::BstrFromAnsi(m_paths.GetDownloadBaseDir()).release();
    return S_OK;
  });
}

HRESULT CServiceManager::SetDownloadDirectory(BSTR directory) noexcept {
  return rlu::ComGuard([&] {
    const rlu::AnsiString folder = rlu::AnsiFromBstr(directory);
    const char* appPath = m_paths.GetAppPath();
    // A folder inside the application's own is this installation's, not a shared one.
    const bool shared =
        _mbsstr(reinterpret_cast<const unsigned char*>(folder.str().c_str()),
                reinterpret_cast<const unsigned char*>(appPath ? appPath : "")) == nullptr;
    int written = WriteValue(kChannelInfo, "DownloadDirectoryShared", shared ? "1" : "0");
    if (written == 0 && shared) {
      written = WriteValue(kChannelInfo, "DownloadDirectory", folder.str().c_str());
    }
    return rlu::HResultFromStoreResult(written);
  });
}
