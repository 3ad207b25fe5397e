// One update channel of the services collection: a view on one SERVICE element of the
// collection's document.
#pragma once

#include "RLUServiceMgr_h.h"
#include "com/ComObject.h"

class CService final : public rlu::ComObject<CService, IService> {
 public:
  // Creator used by the module's object map and by the collection; cannot be aggregated.
  static HRESULT Create(IUnknown* outer, REFIID iid, void** out) noexcept;

  CService(const CService&) = delete;
  CService& operator=(const CService&) = delete;

  // IService:
  STDMETHODIMP get_Name(BSTR* pVal) noexcept override;
  STDMETHODIMP get_ForegroundDownloadEnabled(BOOL* pVal) noexcept override;
  STDMETHODIMP put_ForegroundDownloadEnabled(BOOL newVal) noexcept override;
  STDMETHODIMP get_BackgroundDownloadEnabled(BOOL* pVal) noexcept override;
  STDMETHODIMP put_BackgroundDownloadEnabled(BOOL newVal) noexcept override;
  STDMETHODIMP get_LastUpdate(BSTR* pVal) noexcept override;
  STDMETHODIMP get_Active(BOOL* pVal) noexcept override;
  STDMETHODIMP put_Active(BOOL newVal) noexcept override;
  STDMETHODIMP get_Hidden(BOOL* pVal) noexcept override;
  STDMETHODIMP put_Hidden(BOOL newVal) noexcept override;
  STDMETHODIMP put_SetService(ULONGLONG newVal) noexcept override;
  STDMETHODIMP get_HTMLDescriptionFile(int flag, BSTR* pVal) noexcept override;
  STDMETHODIMP put_HTMLDescriptionFile(int flag, BSTR newVal) noexcept override;
  STDMETHODIMP GetHTMLPath(BSTR* path) noexcept override;
  STDMETHODIMP get_AlwaysUpdate(long* pVal) noexcept override;
  STDMETHODIMP put_AlwaysUpdate(long newVal) noexcept override;

 private:
  friend class rlu::ComObject<CService, IService>;
  CService() = default;
  ~CService() override = default;
};
