// Numbered directory locks, the channel's new-data and last-update markers, and whether an
// installation is pending.
#include <cstring>
#include <memory>
#include <string>

#include "channelstore/ChannelFileLayout.h"
#include "com/AnsiText.h"
#include "com/ComGuard.h"
#include "coordination/PkLockDirectory.h"
#include "coordination/RLDNewData.h"
#include "paths/PathText.h"
#include "servicemanager/CServiceManager.h"

namespace {

constexpr char kLastUpdateMarker[] = ".LastUpdate";
// The install-info ProgID is formed only while twice the name and the fixed parts fit a buffer
// of the path size.
constexpr std::size_t kProgIdLimit = rlu::kPathBufferSize;
constexpr std::size_t kProgIdFixedParts = 39;

// "2000_01_01_01_01_01", or a beginning of it, is the store's text for a channel never updated.
bool MeansNever(const char* text) noexcept {
  return std::strncmp(text, rlu::ChannelStore::kNeverText, std::strlen(text)) == 0;
}

}  // namespace

STDMETHODIMP CServiceManager::LockDirectory(BSTR directory, long* pLockNo) noexcept {
  if (!pLockNo) return E_POINTER;
  *pLockNo = 0;
  return rlu::ComGuard([&] {
    auto lock = std::make_unique<PkLockDirectory>();
    int number = 0;
    if (lock->SetLockDirectory(rlu::AnsiFromBstr(directory).c_str()) && lock->LockDirectory()) {
      number = m_directoryLocks.Add(lock.get());
      // Numbered, the list owns the lock; otherwise it goes here, and with it the lock it holds.
      if (number != 0) lock.release();
    }
    *pLockNo = number;
    return number != 0 ? S_OK : E_FAIL;
  });
}

STDMETHODIMP CServiceManager::LockChannel(BSTR channel, long* pLockNo) noexcept {
  if (!pLockNo) return E_POINTER;
  *pLockNo = 0;
  return rlu::ComGuard([&] {
    const char* folder = m_paths.GetChannelDownloadDir(rlu::AnsiFromBstr(channel).c_str());
    const rlu::Bstr directory = rlu::BstrFromAnsi(folder);
    // The number alone tells the caller whether the lock was taken.
    LockDirectory(directory.get(), pLockNo);
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::UnlockChannel(long lockNo) noexcept {
  return rlu::ComGuard([&] {
    m_directoryLocks.Remove(lockNo);
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::UnlockDirectory(long lockNo) noexcept {
  return rlu::ComGuard([&] {
    m_directoryLocks.Remove(lockNo);
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::NewData(BSTR channelName, BSTR* pDateString) noexcept {
  if (!pDateString) return E_POINTER;
  *pDateString = nullptr;
  return rlu::ComGuard([&] {
    const rlu::RLDNewData marker(
        m_paths.GetChannelUpdateDir(rlu::AnsiFromBstr(channelName).c_str()));
    char text[rlu::ChannelStore::kTimeTextSize] = {};
    const int64_t time = marker.GetTime();
    if (time != -1) m_dependencies.channelStore.timeToText(text, time);
    text[sizeof(text) - 1] = '\0';
    *pDateString = rlu::BstrFromAnsi(text).release();
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::GetLastUpdate(BSTR channelName, BSTR* pDateString) noexcept {
  if (!pDateString) return E_POINTER;
  *pDateString = nullptr;
  return rlu::ComGuard([&] {
    const rlu::AnsiString channel = rlu::AnsiFromBstr(channelName);
    rlu::RLDNewData marker(m_paths.GetChannelUpdateDir(channel.c_str()));
    marker.SetFileName(kLastUpdateMarker);
    char text[rlu::ChannelStore::kTimeTextSize] = {};
    const int64_t time = marker.GetTime();
    if (time > 0) {
      m_dependencies.channelStore.timeToText(text, time);
      text[sizeof(text) - 1] = '\0';
      if (MeansNever(text)) text[0] = '\0';
    } else {
      char stored[kTextSize];
      ReadValue(channel.c_str(), rlu::channel_file::kLastUpdateKey, stored);
      std::strcpy(text, stored);
    }
    *pDateString = rlu::BstrFromAnsi(text).release();
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::InstallPending(BSTR channelName, long* pending) noexcept {
  if (!pending) return E_POINTER;
  *pending = 0;
  // The channel's install-info object may live in a process of its own: asking it lets calls in.
  const rlu::ComPtr<IServiceManager2> keepAlive(this);
  return rlu::ComGuard([&] {
    const rlu::AnsiString channel = rlu::AnsiFromBstr(channelName);
    long answer = 0;
    rlu::Bstr date;
    if (SUCCEEDED(NewData(channelName, date.put())) && !date.empty()) {
      char lastInstall[kTextSize];
      const int read = ReadValue(channel.c_str(), rlu::channel_file::kLastInstallKey, lastInstall);
      // New data that was never installed, or not the data installed last, waits.
      if (read == rlu::ChannelStore::kNotFound) {
        answer = -1;
      } else if (read == 0 &&
                 (!lastInstall[0] || rlu::AnsiFromBstr(date.get()).str() != lastInstall)) {
        answer = -1;
      }
    }
    if (answer == 0 && 2 * channel.size() + kProgIdFixedParts <= kProgIdLimit) {
      const std::string progId =
          "RLDInstallInfo" + channel.str() + ".RLDInstallPending" + channel.str() + ".1";
      std::unique_ptr<rlu::InstallInfo> info;
      long value = 0;
      if (SUCCEEDED(m_dependencies.installInfo.Find(progId.c_str(), &info)) && info &&
          SUCCEEDED(info->IsInstallPending(&value)) && value != 0) {
        answer = -1;
      }
    }
    *pending = answer;
    return S_OK;
  });
}
