#include "services/CService.h"

HRESULT CService::Create(IUnknown* outer, REFIID iid, void** out) noexcept {
  if (outer) {
    if (out) *out = nullptr;
    return CLASS_E_NOAGGREGATION;
  }
  return CreateInstance(nullptr, iid, out);
}

// The service's properties arrive with the services collection; until then each one says so.
STDMETHODIMP CService::get_Name(BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::get_ForegroundDownloadEnabled(BOOL*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::put_ForegroundDownloadEnabled(BOOL) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::get_BackgroundDownloadEnabled(BOOL*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::put_BackgroundDownloadEnabled(BOOL) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::get_LastUpdate(BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::get_Active(BOOL*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::put_Active(BOOL) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::get_Hidden(BOOL*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::put_Hidden(BOOL) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::put_SetService(ULONGLONG) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::get_HTMLDescriptionFile(int, BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::put_HTMLDescriptionFile(int, BSTR) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::GetHTMLPath(BSTR*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::get_AlwaysUpdate(long*) noexcept { return E_NOTIMPL; }
STDMETHODIMP CService::put_AlwaysUpdate(long) noexcept { return E_NOTIMPL; }
