#include "services/CServices.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "channelstore/ChannelFileLayout.h"
#include "channelstore/StoreResult.h"
#include "com/AnsiText.h"
#include "com/ComGuard.h"
#include "com/ComPtr.h"
#include "com/HResult.h"
#include "services/CService.h"
#include "services/ServiceAttributes.h"
#include "services/ServiceGuideLoader.h"

namespace {

// Copies `text` into a field of the collection; false (field untouched) when it does not fit
// or holds a NUL, which would silently make it another text.
bool CopyToField(const rlu::AnsiString& text, char (&field)[rlu::kPathBufferSize]) noexcept {
  if (text.size() >= rlu::kPathBufferSize || text.str().find('\0') != std::string::npos) {
    return false;
  }
  std::memcpy(field, text.str().c_str(), text.size() + 1);
  return true;
}

}  // namespace

HRESULT CServices::Create(IUnknown* outer, REFIID iid, void** out) noexcept {
  return CreateWithDependencies(rlu::ProductionServicesDependencies(), outer, iid, out);
}

HRESULT CServices::CreateWithDependencies(const rlu::ServicesDependencies& dependencies,
                                          IUnknown* outer, REFIID iid, void** out) noexcept {
  return CreateInstance(outer, iid, out, dependencies);
}

CServices::CServices(const rlu::ServicesDependencies& dependencies) noexcept
    : m_dependencies(dependencies), m_state(dependencies.channelStore) {}

STDMETHODIMP CServices::Count(long* count) noexcept {
  if (!count) return E_POINTER;
  *count = 0;
  return rlu::ComGuard([&] {
    *count = static_cast<long>(ServiceCount());
    return S_OK;
  });
}

STDMETHODIMP CServices::Initialize(unsigned long ver, BSTR flavor, BSTR appPath) noexcept {
  return rlu::ComGuard([&]() -> HRESULT {
    const rlu::AnsiString flavorText = rlu::AnsiFromBstr(flavor);
    const rlu::AnsiString appPathText = rlu::AnsiFromBstr(appPath);
    char flavorField[rlu::kPathBufferSize];
    char appPathField[rlu::kPathBufferSize];
    if (!CopyToField(flavorText, flavorField) || !CopyToField(appPathText, appPathField)) {
      return E_INVALIDARG;
    }
    m_state.m_version = ver;
    std::memcpy(m_state.m_flavor, flavorField, sizeof(flavorField));
    std::memcpy(m_state.m_appPath, appPathField, sizeof(appPathField));
    m_state.m_paths.Init(ver, flavorText.c_str(), appPathText.c_str());
    const char* channelFile = m_state.m_paths.GetChannelFile();
    // The path calculator keeps to the same 260 bytes; anything else leaves no channel file.
    if (!channelFile || std::strlen(channelFile) >= sizeof(m_state.m_channelFile)) {
      channelFile = "";
    }
    std::strcpy(m_state.m_channelFile, channelFile);
    return rlu::LoadServices(m_state, m_dependencies);
  });
}

STDMETHODIMP CServices::GetService(BSTR name, IService** service) noexcept {
  if (!service) return E_POINTER;
  return rlu::ComGuard([&]() -> HRESULT {
    unsigned long position = 0;
    if (ServiceCount() == 0 || !m_state.m_nameIndex.Find(rlu::service::View(name), &position)) {
      return E_FAIL;
    }
    return ServiceAt(position, service);
  });
}

STDMETHODIMP CServices::GetServiceByIndex(long index, IService** service) noexcept {
  if (!service) return E_POINTER;
  // Compared unsigned, so a negative index is out of range like any other.
  return rlu::ComGuard([&] { return ServiceAt(static_cast<unsigned long>(index), service); });
}

STDMETHODIMP CServices::CommitBackgroundServices() noexcept {
  return rlu::ComGuard([&] {
    return CommitServices(rlu::channel_file::kBackgroundEnabledKey,
                          &IService::get_BackgroundDownloadEnabled);
  });
}

STDMETHODIMP CServices::CommitForegroundServices() noexcept {
  return rlu::ComGuard([&] {
    return CommitServices(rlu::channel_file::kForegroundEnabledKey,
                          &IService::get_ForegroundDownloadEnabled);
  });
}

STDMETHODIMP CServices::ReloadServices() noexcept {
  return rlu::ComGuard([&] {
    m_state.DropDocument();
    return rlu::LoadServices(m_state, m_dependencies);
  });
}

STDMETHODIMP CServices::GetHttpFishingURL(BSTR* url) noexcept {
  return CopyUrl(m_state.m_httpProbeUrl, url);
}

STDMETHODIMP CServices::GetHttpsFishingURL(BSTR* url) noexcept {
  return CopyUrl(m_state.m_httpsProbeUrl, url);
}

STDMETHODIMP CServices::InterfaceSupportsErrorInfo(REFIID iid) noexcept {
  return iid == IID_IServices ? S_OK : S_FALSE;
}

unsigned long CServices::ServiceCount() const {
  return m_state.Loaded() ? m_state.m_serviceList->get_length() : 0;
}

HRESULT CServices::ServiceAt(unsigned long index, IService** service) {
  if (index >= ServiceCount()) return E_FAIL;
  const std::unique_ptr<CDOMNode> node(m_state.m_serviceList->item(static_cast<long>(index)));
  if (!node) return E_FAIL;
  // The caller's own service object is bound anew; only without one is a new one made.
  rlu::ComPtr<IService> created;
  IService* target = *service;
  if (!target) {
    RLU_RETURN_IF_FAILED(CService::Create(nullptr, IID_IService, created.put_void()));
    target = created.get();
  }
  const HRESULT hr =
      target->put_SetService(static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(node.get())));
  RLU_RETURN_IF_FAILED(hr);
  if (created) *service = created.detach();
  return hr;
}

HRESULT CServices::CommitServices(const char* key, FlagGetter flag) {
  const unsigned long count = ServiceCount();
  HRESULT last = S_OK;
  // The first write the store refused; the caller must not be told the flags are stored.
  HRESULT refused = S_OK;
  for (unsigned long index = 0; index < count; ++index) {
    rlu::ComPtr<IService> service;
    last = ServiceAt(index, service.put());
    RLU_RETURN_IF_FAILED(last);
    rlu::Bstr name;
    BOOL enabled = FALSE;
    service->get_Name(name.put());
    (service.get()->*flag)(&enabled);
    // A channel the store refuses keeps its old value; the commit goes on with the others. One
    // whose name has no exact ANSI form is skipped: the guide loader stored nothing for it.
    if (!name.null() && !rlu::IsAnsiRepresentable(name.get(), name.length())) continue;
    const rlu::AnsiString channel = rlu::AnsiFromBstr(name.get());
    const int written = m_dependencies.channelStore.writeString(
        channel.c_str(), key, enabled ? "1" : "0", m_state.m_channelFile);
    if (written != 0 && refused == S_OK) refused = rlu::HResultFromStoreResult(written);
  }
  return refused != S_OK ? refused : last;
}

HRESULT CServices::CopyUrl(const rlu::Bstr& url, BSTR* out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  return rlu::ComGuard([&] {
    rlu::Bstr copy(url);
    *out = copy.release();
    return S_OK;
  });
}
