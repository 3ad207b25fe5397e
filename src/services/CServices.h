// The collection of the product's update channels ("services"), as the service guide lists
// them. Can be aggregated.
#pragma once

#include <oaidl.h>

#include "RLUServiceMgr_h.h"
#include "com/ComObject.h"

class CServices final : public rlu::ComObject<CServices, IServices, ISupportErrorInfo> {
 public:
  // Creator used by the module's object map and by the service manager.
  static HRESULT Create(IUnknown* outer, REFIID iid, void** out) noexcept;

  CServices(const CServices&) = delete;
  CServices& operator=(const CServices&) = delete;

  // IServices:
  STDMETHODIMP Count(long* count) noexcept override;
  STDMETHODIMP Initialize(unsigned long ver, BSTR flavor, BSTR appPath) noexcept override;
  STDMETHODIMP GetService(BSTR name, IService** service) noexcept override;
  STDMETHODIMP GetServiceByIndex(long index, IService** service) noexcept override;
  STDMETHODIMP CommitBackgroundServices() noexcept override;
  STDMETHODIMP CommitForegroundServices() noexcept override;
  STDMETHODIMP ReloadServices() noexcept override;
  STDMETHODIMP GetHttpFishingURL(BSTR* url) noexcept override;
  STDMETHODIMP GetHttpsFishingURL(BSTR* url) noexcept override;

  // ISupportErrorInfo:
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) noexcept override;

 private:
  friend class rlu::ComObject<CServices, IServices, ISupportErrorInfo>;
  CServices() = default;
  ~CServices() override = default;
};
