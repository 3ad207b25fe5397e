#include "servicemanager/CServiceManager.h"

#include "com/ComPtr.h"
#include "servicemanager/TypeLibraryVersion.h"

HRESULT CServiceManager::Create(IUnknown* outer, REFIID iid, void** out) noexcept {
  if (outer) {
    if (out) *out = nullptr;
    return CLASS_E_NOAGGREGATION;
  }
  return CreateInstance(nullptr, iid, out);
}

// The service manager's operations arrive with the issues that build them; until then each one
// says so rather than pretend to succeed.
STDMETHODIMP CServiceManager::Services(IServices**) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::Initialize(long, BSTR, BSTR) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::InstallPending(BSTR, long*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::ChannelDownloadDir(BSTR, BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::Error(BSTR, int*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::LockChannel(BSTR, long*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::UnlockChannel(long) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::GetLastUpdate(BSTR, BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::GetHTMLDescriptionFile(BSTR, BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::SetHTMLDescriptionFile(BSTR, BSTR, BSTR) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::LockDirectory(BSTR, long*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::UnlockDirectory(long) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::NewData(BSTR, BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::ResetChannel(BSTR) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::ApplicationExit() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::Install() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::Edition(BSTR, BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::get_AlwaysUpdate(BSTR, long*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::put_AlwaysUpdate(BSTR, long) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::get_BackgroundDownloadEnabled(VARIANT_BOOL*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::put_BackgroundDownloadEnabled(VARIANT_BOOL) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::UpdateNow(BSTR) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::CancelUpdates() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::CommitBackgroundState() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::GoodbyKiss() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::CommitService(BSTR) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::UpdateNowBusy(long*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::ComponentDir(BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::GetSharedDownloadDir(BSTR*, VARIANT_BOOL*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::SetSharedDownloadDir(BSTR, VARIANT_BOOL) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::get_DisplayName(BSTR, BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::put_DisplayName(BSTR, BSTR) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::IsBackgroundDownloadPermitted(VARIANT_BOOL*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::BackgroundDownloadPermitted() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::GetChannelNameByIndex(long, BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::ApplicationStart() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::GetAgentVer(BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::GetAgentStatus(BSTR*, long*, BSTR*, BSTR*, long*, long*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::InitializeVFP(long, BSTR, BSTR) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::InitializeChannels() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::InstallOfflineChannel() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::IsInstallPendingForCommonFiles(BSTR, long*) noexcept { return E_NOTIMPL; }

STDMETHODIMP CServiceManager::EnumConnectionPoints(IEnumConnectionPoints** points) noexcept {
  if (points) *points = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CServiceManager::FindConnectionPoint(REFIID, IConnectionPoint** point) noexcept {
  if (point) *point = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CServiceManager::GetClassInfo(ITypeInfo** info) noexcept {
  if (!info) return E_POINTER;
  *info = nullptr;
  rlu::ComPtr<ITypeLib> library;
  const HRESULT loaded = ::LoadRegTypeLib(LIBID_SERVICEMGR2003Lib, rlu::kTypeLibMajor, rlu::kTypeLibMinor,
                                        rlu::kTypeLibLocale, library.put());
  if (FAILED(loaded)) return loaded;
  return library->GetTypeInfoOfGuid(CLSID_CServiceManager, info);
}

STDMETHODIMP CServiceManager::GetGUID(DWORD kind, GUID* guid) noexcept {
  if (!guid) return E_POINTER;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *guid = GUID_NULL;
    return E_INVALIDARG;
  }
  *guid = DIID_IChannelEvents;
  return S_OK;
}
