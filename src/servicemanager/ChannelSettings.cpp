// The channel queries and settings: straight to the channel store, the path calculator or the
// services collection.
#include <memory>
#include <string>
#include <string_view>

#include "channelstore/ChannelFileLayout.h"
#include "channelstore/StoreResult.h"
#include "com/AnsiText.h"
#include "com/ComGuard.h"
#include "servicemanager/CServiceManager.h"

using rlu::channel_file::kAlwaysUpdateKey;
using rlu::channel_file::kDisplayNameKey;
using rlu::channel_file::kEditionKey;
using rlu::channel_file::kErrorKey;
using rlu::channel_file::kErrorTestKey;
using rlu::channel_file::kHiddenMessageLevel;
using rlu::channel_file::kHtmlDescriptionUrlKey;
using rlu::channel_file::kHtmlPathKey;
using rlu::channel_file::kMessageKey;

namespace {

constexpr HRESULT kNoChannelDownloadDir = RLU_E_NO_CHANNEL_DOWNLOAD_DIR;

}  // namespace

// A failed read, an empty value and a stored zero all come back as 0, so callers such as Error can
// treat 0 only as "nothing set".
int CServiceManager::ReadNumber(const char* channel, const char* key) noexcept {
  char value[kTextSize];
  if (ReadValue(channel, key, value) != 0 || !value[0]) return 0;
  return rlu::channel_file::StoredNumber(value);
}

// Nothing is cached: each call opens a new instance from the version, flavor and application path
// held at that moment, and the caller owns it.
std::unique_ptr<rlu::MessageInstance> CServiceManager::OpenMessageInstance() {
  return rlu::OpenMessageInstance(m_dependencies.messageComponent,
                                  static_cast<std::uint32_t>(m_version), m_flavor.get(),
                                  m_appPath.get());
}

long CServiceManager::FirstMessageEntryCode() noexcept {
  std::unique_ptr<rlu::MessageList> list;
  std::unique_ptr<rlu::MessageEntry> entry;
  long code = 0;
  const std::unique_ptr<rlu::MessageInstance> instance = OpenMessageInstance();
  // The steps run left to right and stop at the first failure, so each one uses only what the step
  // before has filled in. A success that hands back no object counts as a failure too.
  if (!instance || FAILED(instance->GetMessages(&list)) || !list ||
      FAILED(list->GetEntry(0, &entry)) || !entry || FAILED(entry->GetCode(&code))) {
    return 0;
  }
  return code;
}

long CServiceManager::CurrentMessageEntryCode(int messageFlag) noexcept {
  std::unique_ptr<rlu::MessageEntry> entry;
  long code = 0;
  const std::unique_ptr<rlu::MessageInstance> instance = OpenMessageInstance();
  if (!instance || FAILED(instance->GetCurrentEntry(&entry)) || !entry) return 0;
  // The flag chooses which code of the same entry is read: the hidden one at kHiddenMessageLevel,
  // the ordinary one for other values.
  const HRESULT read =
      messageFlag == kHiddenMessageLevel ? entry->GetHiddenCode(&code) : entry->GetCode(&code);
  return FAILED(read) ? 0 : code;
}

STDMETHODIMP CServiceManager::ChannelDownloadDir(BSTR channelName, BSTR* directory) noexcept {
  if (!directory) return E_POINTER;
  *directory = nullptr;
  return rlu::ComGuard([&]() -> HRESULT {
    const char* folder = m_paths.GetLocalChannelDownloadDir(rlu::AnsiFromBstr(channelName).c_str());
    // A null folder is the path calculator's way of saying there is none; it gets an error of its
    // own, and *directory stays null.
    if (!folder) return kNoChannelDownloadDir;
    *directory = rlu::BstrFromAnsi(folder).release();
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::ComponentDir(BSTR* directory) noexcept {
  if (!directory) return E_POINTER;
  *directory = nullptr;
  return rlu::ComGuard([&] {
    *directory = rlu::BstrFromAnsi(m_paths.GetComponentsDir()).release();
    return S_OK;
  });
}

// Picks one code from several sources, strongest first: the channel's test code, then the message
// component's codes if the message flag is set, then the stored error. Missing values read as 0,
// so a channel with nothing recorded answers 0 with S_OK.
STDMETHODIMP CServiceManager::Error(BSTR channelName, int* pError) noexcept {
  if (!pError) return E_POINTER;
  *pError = 0;
  return rlu::ComGuard([&] {
    const rlu::AnsiString channel = rlu::AnsiFromBstr(channelName);
    const int testCode = ReadNumber(channel.c_str(), kErrorTestKey);
    // -1 is what a cleared error reads as.
    int stored = ReadNumber(channel.c_str(), kErrorKey);
    if (stored == -1) stored = 0;
    int messageFlag = ReadNumber(channel.c_str(), kMessageKey);
    if (messageFlag == -1) messageFlag = 0;

    long result = stored;
    // With a flag of 0, or -1 turned into 0 above, the message component is not opened and the
    // stored error stands.
    if (messageFlag != 0) {
      const long first = FirstMessageEntryCode();
      const long current = CurrentMessageEntryCode(messageFlag);
      // The hidden level skips the first entry's code and falls back directly to the stored error.
      // With stored 5, first 7 and current 0, the hidden level gives 5 and another non-zero flag
      // gives 7; with current 9 both give 9. A non-zero test code replaces either result below.
      if (messageFlag == kHiddenMessageLevel) {
        result = current != 0 ? current : stored;
      } else {
        result = current != 0 ? current : first != 0 ? first : stored;
      }
    }
    *pError = testCode != 0 ? testCode : static_cast<int>(result);
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::Edition(BSTR channelName, BSTR* edition) noexcept {
  if (!edition) return E_POINTER;
  *edition = nullptr;
  return rlu::ComGuard([&]() -> HRESULT {
    char value[kTextSize];
    // Only a failed read is an error. An edition that is present but empty answers S_OK with a
    // null BSTR.
    if (ReadValue(rlu::AnsiFromBstr(channelName).c_str(), kEditionKey, value) != 0) {
      return rlu::kStoreReadFailed;
    }
    if (value[0]) *edition = rlu::BstrFromAnsi(value).release();
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::get_AlwaysUpdate(BSTR channelName, long* pVal) noexcept {
  if (!pVal) return E_POINTER;
  *pVal = 0;
  return rlu::ComGuard([&] {
    char value[kTextSize];
    // The result can be ignored because ReadValue empties the buffer first: after a failure
    // value[0] is 0 and the answer stays 0. True is reported as -1, the value of VARIANT_TRUE, not
    // as 1.
    ReadValue(rlu::AnsiFromBstr(channelName).c_str(), kAlwaysUpdateKey, value);
    if (value[0] && m_dependencies.channelStore.boolString(value)) *pVal = -1;
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::put_AlwaysUpdate(BSTR channelName, long newVal) noexcept {
  return rlu::ComGuard([&] {
    // Only "1" or "0" is stored, so the number itself is lost: a newVal of 5 is written as "1".
    const int written =
        WriteValue(rlu::AnsiFromBstr(channelName).c_str(), kAlwaysUpdateKey, newVal ? "1" : "0");
    return written == 0 ? S_OK : E_FAIL;
  });
}

STDMETHODIMP CServiceManager::get_DisplayName(BSTR channelName, BSTR* pVal) noexcept {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  return rlu::ComGuard([&] {
    char value[kTextSize];
    // There are three outcomes: a failed read gives the channel's own name, a stored text gives
    // that text, and a stored empty value leaves *pVal null.
    if (ReadValue(rlu::AnsiFromBstr(channelName).c_str(), kDisplayNameKey, value) != 0) {
      // Without a stored name the channel is shown under its own.
      *pVal = rlu::Bstr::CopyOf(channelName).release();
    } else if (value[0]) {
      *pVal = rlu::BstrFromAnsi(value).release();
    }
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::put_DisplayName(BSTR channelName, BSTR newVal) noexcept {
  return rlu::ComGuard([&] {
    const int written = WriteValue(rlu::AnsiFromBstr(channelName).c_str(), kDisplayNameKey,
                                   rlu::AnsiFromBstr(newVal).c_str());
    return written == 0 ? S_OK : E_FAIL;
  });
}

STDMETHODIMP CServiceManager::GetChannelNameByIndex(long channelIndex, BSTR* channelName) noexcept {
  if (!channelName) return E_POINTER;
  *channelName = nullptr;
  return rlu::ComGuard([&]() -> HRESULT {
    // The index is not range-checked here; it only forms the key, and a lookup the store does not
    // answer with 0 becomes E_FAIL.
    const std::string key = rlu::channel_file::ChannelListKey(channelIndex);
    char name[100] = {};
    if (m_dependencies.channelStore.getString(rlu::channel_file::kChannelListSection, key.c_str(),
                                              "", name, sizeof(name), m_channelFile) != 0) {
      return E_FAIL;
    }
    // Ends the text whatever the store wrote, so at most 99 characters of a name are returned.
    name[sizeof(name) - 1] = '\0';
    *channelName = rlu::BstrFromAnsi(name).release();
    return S_OK;
  });
}

STDMETHODIMP CServiceManager::GetHTMLDescriptionFile(BSTR channelName, BSTR* path) noexcept {
  if (!path) return E_POINTER;
  *path = nullptr;
  // This method does not create the services collection; until the object holds one, the answer is
  // E_FAIL.
  if (!m_services) return E_FAIL;
  return rlu::ComGuard([&] {
    rlu::ComPtr<IService> service;
    const HRESULT found = m_services->GetService(channelName, service.put());
    if (SUCCEEDED(found) && service) {
      // The lookup's answer is the method's; the property read only fills the text in.
      rlu::Bstr file;
      if (SUCCEEDED(service->get_HTMLDescriptionFile(0, file.put()))) *path = file.release();
    }
    return found;
  });
}

STDMETHODIMP CServiceManager::SetHTMLDescriptionFile(BSTR channelName, BSTR path,
                                                     BSTR flag) noexcept {
  return rlu::ComGuard([&] {
    // A null or empty flag means no change: nothing is written, the path is ignored and the call
    // succeeds.
    if (!flag || ::SysStringLen(flag) == 0) return S_OK;
    const char* code =
        rlu::channel_file::HtmlPathCode(std::wstring_view(flag, ::SysStringLen(flag)));
    const rlu::AnsiString channel = rlu::AnsiFromBstr(channelName);
    // The path code goes first and the URL is written only if that succeeded, so `written` holds
    // the result of the last write attempted.
    int written = WriteValue(channel.c_str(), kHtmlPathKey, code);
    if (written == 0) {
      written =
          WriteValue(channel.c_str(), kHtmlDescriptionUrlKey, rlu::AnsiFromBstr(path).c_str());
    }
    return rlu::HResultFromStoreResult(written);
  });
}
