// The download folder of the product: shared with other installations or local.
#include <mbstring.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "channelstore/ChannelFileLayout.h"
#include "channelstore/RLUChannelExports.h"
#include "channelstore/StoreResult.h"
#include "com/AnsiText.h"
#include "com/ComGuard.h"
#include "paths/SharedDownloadFolder.h"
#include "servicemanager/CServiceManager.h"

using rlu::channel_file::kChannelInfoSection;
using rlu::channel_file::kDownloadDirectoryKey;
using rlu::channel_file::kDownloadDirectorySharedKey;

STDMETHODIMP CServiceManager::GetSharedDownloadDir(BSTR* path, VARIANT_BOOL* shared) noexcept {
  if (path) *path = nullptr;
  if (shared) *shared = VARIANT_FALSE;
  if (!path || !shared) return E_POINTER;
  return rlu::ComGuard([&]() -> HRESULT {
    rlu::Bstr folder = rlu::BstrFromAnsi(m_paths.GetDownloadBaseDir());
    char value[kTextSize];
    const int read = ReadValue(kChannelInfoSection, kDownloadDirectorySharedKey, value);
    // The folder is the caller's even when the flag cannot be read.
    *path = folder.release();
    if (read != 0) return rlu::kStoreReadFailed;
    if (std::strcmp(value, "1") == 0) *shared = VARIANT_TRUE;
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::SetSharedDownloadDir(BSTR channelName, VARIANT_BOOL shared) noexcept {
  return rlu::ComGuard([&]() -> HRESULT {
    if (!shared) {
      return rlu::HResultFromStoreResult(
          WriteValue(kChannelInfoSection, kDownloadDirectorySharedKey, "0"));
    }
    return ShareDownloadFolder(rlu::AnsiFromBstr(channelName));
  });
}

HRESULT CServiceManager::ShareDownloadFolder(const rlu::AnsiString& folder) {
  if (!rlu::IsSharedDownloadFolder(folder.c_str(), LongestChannelName())) return E_INVALIDARG;
  // The folder goes first and the flag last, and a failed flag puts the earlier folder back:
  // no reader ever sees "shared" with a folder nobody chose. The earlier folder is read whole,
  // however long an earlier version let it be, so that it comes back unchanged.
  std::string earlier(RLUCHANNEL_MAX_VALUE_LENGTH + 1, '\0');
  const int read = m_dependencies.channelStore.getString(
      kChannelInfoSection, kDownloadDirectoryKey, "", earlier.data(),
      static_cast<unsigned>(earlier.size()), m_channelFile);
  if (read != 0 && read != kChannelNotFound) return rlu::HResultFromStoreResult(read);
  earlier.resize(read == 0 ? std::strlen(earlier.c_str()) : 0);
  const int placed = WriteValue(kChannelInfoSection, kDownloadDirectoryKey, folder.c_str());
  if (placed != 0) return rlu::HResultFromStoreResult(placed);
  const int flagged = WriteValue(kChannelInfoSection, kDownloadDirectorySharedKey, "1");
  if (flagged != 0) {
    (void)WriteValue(kChannelInfoSection, kDownloadDirectoryKey,
                     earlier.empty() ? nullptr : earlier.c_str());
  }
  return rlu::HResultFromStoreResult(flagged);
}

// The longest ANSI name among the collection's channels, whose folders a shared download folder
// must leave room for.
size_t CServiceManager::LongestChannelName() {
  long count = 0;
  if (!m_services || FAILED(m_services->Count(&count))) return 0;
  size_t longest = 0;
  for (long index = 0; index < count; ++index) {
    rlu::ComPtr<IService> service;
    rlu::Bstr name;
    if (FAILED(m_services->GetServiceByIndex(index, service.put())) || !service ||
        FAILED(service->get_Name(name.put())) || name.null() ||
        !rlu::IsAnsiRepresentable(name.get(), name.length())) {
      continue;
    }
    longest = std::max(longest, rlu::AnsiFromBstr(name.get()).size());
  }
  return longest;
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
    if (shared) return ShareDownloadFolder(folder);
    return rlu::HResultFromStoreResult(
        WriteValue(kChannelInfoSection, kDownloadDirectorySharedKey, "0"));
  });
}
