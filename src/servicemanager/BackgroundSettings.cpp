// The product-wide background download settings, cached until committed, and the commit of one
// service's download flags.
#include "channelstore/ChannelFileLayout.h"
#include "channelstore/StoreResult.h"
#include "com/AnsiText.h"
#include "com/ComGuard.h"
#include "com/HResult.h"
#include "servicemanager/CServiceManager.h"

using rlu::channel_file::kActiveEnabledKey;
using rlu::channel_file::kBackgroundEnabledKey;
using rlu::channel_file::kBackgroundPermittedInfo;
using rlu::channel_file::kBackgroundPermittedKey;
using rlu::channel_file::kChannelInfoSection;
using rlu::channel_file::kForegroundEnabledKey;
using rlu::channel_file::kHiddenEnabledKey;

// The channel file is read on the first call and the cache answers after that, so a later change
// to the file goes unseen until InitializeChannels reads it again. A missing or unreadable value
// is cached as VARIANT_FALSE.
STDMETHODIMP CServiceManager::get_BackgroundDownloadEnabled(VARIANT_BOOL* pVal) noexcept {
  if (!pVal) return E_POINTER;
  return rlu::ComGuard([&] {
    if (!m_backgroundEnabledLoaded) {
      m_backgroundEnabled = ReadChannelInfoFlag(kBackgroundEnabledKey);
      m_backgroundEnabledLoaded = true;
    }
    *pVal = m_backgroundEnabled;
    return S_OK;
  });
}

// Changes the cache alone; CommitBackgroundState writes it to the file. Marking it loaded keeps
// the getter from replacing the new value with the stored one, but InitializeChannels does replace
// a value not yet committed.
STDMETHODIMP CServiceManager::put_BackgroundDownloadEnabled(VARIANT_BOOL newVal) noexcept {
  m_backgroundEnabled = newVal;
  m_backgroundEnabledLoaded = true;
  return S_OK;
}

STDMETHODIMP CServiceManager::IsBackgroundDownloadPermitted(VARIANT_BOOL* permitted) noexcept {
  if (!permitted) return E_POINTER;
  return rlu::ComGuard([&] {
    if (!m_backgroundPermittedLoaded) {
      m_backgroundPermitted = ReadChannelInfoFlag(kBackgroundPermittedKey);
      m_backgroundPermittedLoaded = true;
    }
    *permitted = m_backgroundPermitted;
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::BackgroundDownloadPermitted() noexcept {
  return rlu::ComGuard([&] {
    // Set before the file is touched, so when the write fails this object still reports the
    // permission, and a later CommitBackgroundState tries to store it again.
    m_backgroundPermitted = VARIANT_TRUE;
    m_backgroundPermittedLoaded = true;
    // The path is taken afresh from the path calculator, and the file is created or made writable
    // if need be, before the permission is stored.
    TakeChannelFile();
    if (!MakeChannelFileUsable()) return E_FAIL;
    return rlu::HResultFromStoreResult(
        m_dependencies.channelStore.setInfo(m_channelFile, kBackgroundPermittedInfo, "1"));
  });
}

STDMETHODIMP CServiceManager::CommitBackgroundState() noexcept {
  return rlu::ComGuard([&] {
    int written =
        WriteValue(kChannelInfoSection, kBackgroundEnabledKey, m_backgroundEnabled ? "1" : "0");
    // A permission once given is never taken back here. It is written even when the flag was
    // refused; the first refusal is the answer.
    if (m_backgroundPermitted) {
      const int permitted = WriteValue(kChannelInfoSection, kBackgroundPermittedKey, "1");
      if (written == 0) written = permitted;
    }
    return rlu::HResultFromStoreResult(written);
  });
}

// Needs the collection that InitializeChannels makes, and fails without it. The flags are written
// one by one into the section named after the channel, and the first failure ends the loop, so
// flags written before it stay in the file.
STDMETHODIMP CServiceManager::CommitService(BSTR channelName) noexcept {
  if (!m_services) return E_FAIL;
  return rlu::ComGuard([&]() -> HRESULT {
    rlu::ComPtr<IService> service;
    RLU_RETURN_IF_FAILED(m_services->GetService(channelName, service.put()));
    if (!service) return E_FAIL;
    struct Flag {
      HRESULT (STDMETHODCALLTYPE IService::*get)(BOOL*);
      const char* key;
    };
    // Each getter is paired with the key its value is stored under, so another flag needs just
    // another row.
    static constexpr Flag kFlags[] = {
        {&IService::get_Active, kActiveEnabledKey},
        {&IService::get_BackgroundDownloadEnabled, kBackgroundEnabledKey},
        {&IService::get_ForegroundDownloadEnabled, kForegroundEnabledKey},
        {&IService::get_Hidden, kHiddenEnabledKey},
    };
    const rlu::AnsiString channel = rlu::AnsiFromBstr(channelName);
    for (const Flag& flag : kFlags) {
      BOOL value = FALSE;
      RLU_RETURN_IF_FAILED((service.get()->*flag.get)(&value));
      // Any nonzero value is stored as "1", so a getter that answers -1 for true is written the
      // same way as one that answers 1.
      const int written = WriteValue(channel.c_str(), flag.key, value ? "1" : "0");
      if (written != 0) return rlu::HResultFromStoreResult(written);
    }
    return S_OK;
  });
}
