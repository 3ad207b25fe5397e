#include "services/CServices.h"

HRESULT CServices::Create(IUnknown* outer, REFIID iid, void** out) noexcept {
  return CreateInstance(outer, iid, out);
}

// The collection's operations arrive with the service guide loader; until then each one says so.
STDMETHODIMP CServices::Count(long*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServices::Initialize(unsigned long, BSTR, BSTR) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServices::GetService(BSTR, IService**) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServices::GetServiceByIndex(long, IService**) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServices::CommitBackgroundServices() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServices::CommitForegroundServices() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServices::ReloadServices() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServices::GetHttpFishingURL(BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServices::GetHttpsFishingURL(BSTR*) noexcept { return E_NOTIMPL; }

STDMETHODIMP CServices::InterfaceSupportsErrorInfo(REFIID iid) noexcept {
  return iid == IID_IServices ? S_OK : S_FALSE;
}
