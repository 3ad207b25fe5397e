#include "servicemanager/CServiceManager.h"

#include <io.h>
#include <sys/stat.h>

#include <cstring>

#include "channelstore/ChannelFileLayout.h"
#include "channelstore/ChannelStoreTransaction.h"
#include "com/AnsiText.h"
#include "com/ComGuard.h"
#include "com/HResult.h"
#include "com/ScopeGuard.h"
#include "servicemanager/ServiceManagerMutex.h"
#include "services/CServices.h"

using rlu::channel_file::kApplicationStartInfo;
using rlu::channel_file::kBackgroundEnabledKey;
using rlu::channel_file::kBackgroundPermittedKey;
using rlu::channel_file::kChannelInfoSection;
using rlu::channel_file::kDownloadDirectorySharedKey;
using rlu::channel_file::kNewFileInfo;
using rlu::channel_file::kNextChannelInfo;

namespace {

constexpr unsigned short kOwnerWrite = 0x80;
constexpr int kReadWrite = 0x180;

// Version 15 of the product knows its "tilk" edition as "tilkfenn".
bool IsTilkOfVersion15(long version, BSTR flavor) noexcept {
  return version == 15 && flavor && ::SysStringLen(flavor) == 4 &&
         ::CompareStringOrdinal(flavor, 4, L"tilk", 4, TRUE) == CSTR_EQUAL;
}

// Whether an ANSI text fits a field of `size` bytes with its NUL; the caller refuses a text that
// would not fit rather than cut it.
bool FitsField(const rlu::AnsiString& text, std::size_t size) noexcept {
  return text.size() < size;
}

}  // namespace

HRESULT CServiceManager::Create(IUnknown* outer, REFIID iid, void** out) noexcept {
  static const rlu::ServiceManagerDependencies production = [] {
    return rlu::ProductionServiceManagerDependencies();
  }();
  return CreateWithDependencies(production, outer, iid, out);
}

HRESULT CServiceManager::CreateWithDependencies(const rlu::ServiceManagerDependencies& dependencies,
                                                IUnknown* outer, REFIID iid, void** out) noexcept {
  if (outer) {
    if (out) *out = nullptr;
    return CLASS_E_NOAGGREGATION;
  }
  return CreateInstance(nullptr, iid, out, dependencies);
}

CServiceManager::CServiceManager(const rlu::ServiceManagerDependencies& dependencies) noexcept
    : CProxyIChannelEvents(static_cast<IConnectionPointContainer&>(*this)),
      m_dependencies(dependencies),
      m_paths(dependencies.channelStore) {
  m_dependencies.channelStore.initialize();
  rlu::service_manager_mutex::AddInstance(dependencies.serviceManagerMutex);
}

CServiceManager::~CServiceManager() {
  // The agent may still hold the event sink; what it sends from now on goes nowhere.
  if (m_eventSink) m_eventSink->Detach();
  m_eventSink = nullptr;
  m_services = nullptr;
  m_agent = nullptr;
  m_dependencies.channelStore.clean();
  rlu::service_manager_mutex::RemoveInstance();
  m_flavor.reset();
  m_appPath.reset();
  // Released without unadvising: a client that wants a clean parting calls GoodbyKiss first.
  m_notifySource = nullptr;
  // The members then take the path calculator and the directory locks (unlocking what is still
  // held), and the event source base releases the client sinks.
}

void CServiceManager::TakeChannelFile() noexcept {
  const char* channelFile = m_paths.GetChannelFile();
  // The path calculator keeps to the same path size; anything else is no channel file.
  if (!channelFile || std::strlen(channelFile) >= sizeof(m_channelFile)) channelFile = "";
  std::strcpy(m_channelFile, channelFile);
}

bool CServiceManager::MakeChannelFileUsable() noexcept {
  rlu::ChannelStore& store = m_dependencies.channelStore;
  struct _stat64 status;
  if (::_stat64(m_channelFile, &status) != 0) {
    // A new channel file is written the way Windows' own profile functions read it. Whether the
    // writes worked shows in the second look at the file.
    store.setUseWindowsProfileFunctions(1);
    {
      const rlu::ScopeGuard cachedAgain(
          [&store]() noexcept { store.setUseWindowsProfileFunctions(0); });
      // Made whole or not at all: a store with transactions writes the new file once.
      rlu::ChannelStoreTransaction creation(store, m_channelFile);
      store.setInfo(m_channelFile, kNextChannelInfo, "0");
      store.setInfo(m_channelFile, kNewFileInfo, "1");
      store.writeString(kChannelInfoSection, kDownloadDirectorySharedKey, "0", m_channelFile);
      creation.commit();
    }
    if (::_stat64(m_channelFile, &status) != 0) return false;
  }
  if (status.st_mode & kOwnerWrite) return true;
  return ::_chmod(m_channelFile, kReadWrite) == 0;
}

int CServiceManager::ReadValue(const char* section, const char* key,
                               char (&value)[kTextSize]) noexcept {
  value[0] = '\0';
  const int result =
      m_dependencies.channelStore.getString(section, key, "", value, kTextSize, m_channelFile);
  if (result != 0) value[0] = '\0';
  value[kTextSize - 1] = '\0';
  return result;
}

int CServiceManager::WriteValue(const char* section, const char* key, const char* value) noexcept {
  return m_dependencies.channelStore.writeString(section, key, value, m_channelFile);
}

VARIANT_BOOL CServiceManager::ReadChannelInfoFlag(const char* key) noexcept {
  char value[kTextSize];
  ReadValue(kChannelInfoSection, key, value);
  return value[0] && m_dependencies.channelStore.boolString(value) ? VARIANT_TRUE : VARIANT_FALSE;
}

STDMETHODIMP CServiceManager::InitializeVFP(long ver, BSTR flavor, BSTR appPath) noexcept {
  return rlu::ComGuard([&]() -> HRESULT {
    rlu::Bstr flavorCopy =
        IsTilkOfVersion15(ver, flavor) ? rlu::Bstr(L"tilkfenn") : rlu::Bstr::CopyOf(flavor);
    rlu::Bstr appPathCopy = rlu::Bstr::CopyOf(appPath);
    const rlu::AnsiString flavorText = rlu::AnsiFromBstr(flavorCopy.get());
    const rlu::AnsiString appPathText = rlu::AnsiFromBstr(appPathCopy.get());
    // Cut short, a flavor or folder would name another product; nothing is changed then.
    if (!FitsField(flavorText, sizeof(m_flavorA)) || !FitsField(appPathText, sizeof(m_appPathA))) {
      return E_INVALIDARG;
    }
    m_version = ver;
    m_flavor = std::move(flavorCopy);
    m_appPath = std::move(appPathCopy);
    std::strcpy(m_flavorA, flavorText.str().c_str());
    std::strcpy(m_appPathA, appPathText.str().c_str());
    m_paths.Init(static_cast<std::uint32_t>(m_version), m_flavorA, m_appPathA);
    TakeChannelFile();
    return MakeChannelFileUsable() ? S_OK : E_FAIL;
  });
}

STDMETHODIMP CServiceManager::InitializeChannels() noexcept {
  return rlu::ComGuard([&]() -> HRESULT {
    TakeChannelFile();
    if (!MakeChannelFileUsable()) return E_FAIL;
    if (!m_services) {
      RLU_RETURN_IF_FAILED(CServices::CreateWithDependencies(m_dependencies.services, nullptr,
                                                             IID_IServices, m_services.put_void()));
    }
    // The collection may answer a success code other than S_OK; it is passed on as it is.
    const HRESULT initialized = m_services->Initialize(static_cast<unsigned long>(m_version),
                                                       m_flavor.get(), m_appPath.get());
    RLU_RETURN_IF_FAILED(initialized);
    m_backgroundPermitted = ReadChannelInfoFlag(kBackgroundPermittedKey);
    m_backgroundPermittedLoaded = true;
    m_backgroundEnabled = ReadChannelInfoFlag(kBackgroundEnabledKey);
    m_backgroundEnabledLoaded = true;
    return initialized;
  });
}

STDMETHODIMP CServiceManager::Initialize(long ver, BSTR flavor, BSTR appPath) noexcept {
  // Both steps run under guards of their own.
  const HRESULT initialized = InitializeVFP(ver, flavor, appPath);
  // A channel file that cannot be made usable fails InitializeChannels as well. Arguments that
  // were refused would leave it working on the earlier product, so that refusal is the answer.
  if (initialized == E_INVALIDARG || initialized == E_OUTOFMEMORY) return initialized;
  return InitializeChannels();
}

STDMETHODIMP CServiceManager::Services(IServices** services) noexcept {
  if (!services) return E_POINTER;
  *services = nullptr;
  if (!m_services) return E_FAIL;
  return rlu::ComGuard([&] {
    return m_services->QueryInterface(IID_IServices, reinterpret_cast<void**>(services));
  });
}

STDMETHODIMP CServiceManager::ApplicationStart() noexcept {
  return rlu::ComGuard([&] {
    const int stored =
        m_dependencies.channelStore.setInfo(m_channelFile, kApplicationStartInfo, "");
    return stored == 0 ? S_OK : E_FAIL;
  });
}
