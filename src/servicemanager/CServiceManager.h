// The service manager: the object a client of the update system holds. Through it the client
// lists its update channels, reads and changes their settings, locks channels and folders,
// starts, cancels and resets updates carried out by the update agent, and receives progress as
// IChannelEvents.
#pragma once

#include <ocidl.h>

#include <tuple>

#include "RLUServiceMgr_h.h"
#include "com/ComObject.h"

// IServiceManager2 extends IServiceManager, so one interface table answers both.
template <>
struct rlu::AlsoAnswers<IServiceManager2> {
  using type = std::tuple<IServiceManager>;
};

class CServiceManager final : public rlu::ComObject<CServiceManager, IServiceManager2,
                                                    IConnectionPointContainer, IProvideClassInfo2> {
 public:
  // Creator used by the module's object map; the service manager cannot be aggregated.
  static HRESULT Create(IUnknown* outer, REFIID iid, void** out) noexcept;

  CServiceManager(const CServiceManager&) = delete;
  CServiceManager& operator=(const CServiceManager&) = delete;

  // IServiceManager:
  STDMETHODIMP Services(IServices** services) noexcept override;
  STDMETHODIMP Initialize(long ver, BSTR flavor, BSTR appPath) noexcept override;
  STDMETHODIMP InstallPending(BSTR channelName, long* pending) noexcept override;
  STDMETHODIMP ChannelDownloadDir(BSTR channelName, BSTR* directory) noexcept override;
  STDMETHODIMP Error(BSTR channelName, int* pError) noexcept override;
  STDMETHODIMP LockChannel(BSTR channel, long* pLockNo) noexcept override;
  STDMETHODIMP UnlockChannel(long lockNo) noexcept override;
  STDMETHODIMP GetLastUpdate(BSTR channelName, BSTR* pDateString) noexcept override;
  STDMETHODIMP GetHTMLDescriptionFile(BSTR channelName, BSTR* path) noexcept override;
  STDMETHODIMP SetHTMLDescriptionFile(BSTR channelName, BSTR path, BSTR flag) noexcept override;
  STDMETHODIMP LockDirectory(BSTR directory, long* pLockNo) noexcept override;
  STDMETHODIMP UnlockDirectory(long lockNo) noexcept override;
  STDMETHODIMP NewData(BSTR channelName, BSTR* pDateString) noexcept override;
  STDMETHODIMP ResetChannel(BSTR channelName) noexcept override;
  STDMETHODIMP ApplicationExit() noexcept override;
  STDMETHODIMP Install() noexcept override;
  STDMETHODIMP Edition(BSTR channelName, BSTR* edition) noexcept override;
  STDMETHODIMP get_AlwaysUpdate(BSTR channelName, long* pVal) noexcept override;
  STDMETHODIMP put_AlwaysUpdate(BSTR channelName, long newVal) noexcept override;
  STDMETHODIMP get_BackgroundDownloadEnabled(VARIANT_BOOL* pVal) noexcept override;
  STDMETHODIMP put_BackgroundDownloadEnabled(VARIANT_BOOL newVal) noexcept override;
  STDMETHODIMP UpdateNow(BSTR channelNames) noexcept override;
  STDMETHODIMP CancelUpdates() noexcept override;
  STDMETHODIMP CommitBackgroundState() noexcept override;
  STDMETHODIMP GoodbyKiss() noexcept override;
  STDMETHODIMP CommitService(BSTR channelName) noexcept override;
  STDMETHODIMP UpdateNowBusy(long* busy) noexcept override;
  STDMETHODIMP ComponentDir(BSTR* directory) noexcept override;
  STDMETHODIMP GetSharedDownloadDir(BSTR* path, VARIANT_BOOL* shared) noexcept override;
  STDMETHODIMP SetSharedDownloadDir(BSTR channelName, VARIANT_BOOL shared) noexcept override;
  STDMETHODIMP get_DisplayName(BSTR channelName, BSTR* pVal) noexcept override;
  STDMETHODIMP put_DisplayName(BSTR channelName, BSTR newVal) noexcept override;
  STDMETHODIMP IsBackgroundDownloadPermitted(VARIANT_BOOL* permitted) noexcept override;
  STDMETHODIMP BackgroundDownloadPermitted() noexcept override;
  STDMETHODIMP GetChannelNameByIndex(long channelIndex, BSTR* channelName) noexcept override;
  STDMETHODIMP ApplicationStart() noexcept override;
  STDMETHODIMP GetAgentVer(BSTR* version) noexcept override;
  STDMETHODIMP GetAgentStatus(BSTR* AgentVersion, long* RLVersion, BSTR* RLFlavor, BSTR* channelName, long* UpdateMode, long* UpdateState) noexcept override;
  STDMETHODIMP InitializeVFP(long ver, BSTR flavor, BSTR appPath) noexcept override;
  STDMETHODIMP InitializeChannels() noexcept override;
  STDMETHODIMP InstallOfflineChannel() noexcept override;

  // IServiceManager2:
  STDMETHODIMP IsInstallPendingForCommonFiles(BSTR channelName, long* pending) noexcept override;

  // IConnectionPointContainer:
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) noexcept override;
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) noexcept override;

  // IProvideClassInfo:
  STDMETHODIMP GetClassInfo(ITypeInfo** info) noexcept override;
  // IProvideClassInfo2:
  STDMETHODIMP GetGUID(DWORD kind, GUID* guid) noexcept override;

 private:
  friend class rlu::ComObject<CServiceManager, IServiceManager2, IConnectionPointContainer,
                              IProvideClassInfo2>;
  CServiceManager() = default;
  ~CServiceManager() override = default;
};
