// The collection of the product's update channels ("services"), as the service guide lists
// them: one services document with a SERVICE element per channel, synchronised with the channel
// store when it is loaded. Can be aggregated.
#pragma once

#include <oaidl.h>

#include "RLUServiceMgr_h.h"
#include "com/ComObject.h"
#include "services/ServicesDependencies.h"
#include "services/ServicesState.h"

class CServices final : public rlu::ComObject<CServices, IServices, ISupportErrorInfo> {
 public:
  // Creator used by the module's object map: the production channel store and message component.
  static HRESULT Create(IUnknown* outer, REFIID iid, void** out) noexcept;
  // Creator with the collaborators given; they must outlive the object.
  static HRESULT CreateWithDependencies(const rlu::ServicesDependencies& dependencies,
                                        IUnknown* outer, REFIID iid, void** out) noexcept;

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
  using FlagGetter = HRESULT (STDMETHODCALLTYPE IService::*)(BOOL*);

  explicit CServices(const rlu::ServicesDependencies& dependencies) noexcept;
  ~CServices() override = default;

  unsigned long ServiceCount() const;
  // Binds the service at `index` to *service, making a new CService when *service is null.
  HRESULT ServiceAt(unsigned long index, IService** service);
  // Writes each service's flag into `key` of its channel.
  HRESULT CommitServices(const char* key, FlagGetter flag);
  static HRESULT CopyUrl(const rlu::Bstr& url, BSTR* out) noexcept;

  rlu::ServicesDependencies m_dependencies;
  rlu::ServicesState m_state;
};
