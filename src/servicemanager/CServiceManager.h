// The service manager: the object a client of the update system holds. Through it the client
// lists its update channels, reads and changes their settings, locks channels and folders,
// starts, cancels and resets updates carried out by the update agent, and receives progress as
// IChannelEvents.
//
// Where each operation lives: CServiceManager.cpp (creation, lifetime, initialisation, Services,
// ApplicationStart), ChannelSettings.cpp (the channel queries and settings), DirectoryLocks.cpp
// (locks, new-data markers, InstallPending), DownloadFolders.cpp (shared and base download
// folders), BackgroundSettings.cpp (background download settings, CommitService),
// AgentStatus.cpp (UpdateNowBusy, GetAgentStatus), AgentCommands.cpp (the commands to the update
// agent; CommandAdmission.h says which may start while another runs, AgentCalls.h how a call
// outlives a dead agent), AgentPreparation.cpp (the look at the agent's status before a command,
// the waits for idleness), AgentEvents.cpp (connecting to the agent's events, GoodbyKiss, the
// handling of each agent event), AgentServerVersion.cpp (GetAgentVer), ChannelEvents.cpp
// (connection points, class information), FileVersion.cpp (version resources of files),
// HostInstances.cpp (IsInstallPendingForCommonFiles and the closing of hidden host instances).
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <tuple>

#include "RLDAgent_h.h"
#include "RLUServiceMgr_h.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "com/ComObject.h"
#include "com/ComPtr.h"
#include "coordination/GlobalStatusBlock.h"
#include "coordination/PkLockDirectoryList.h"
#include "paths/PathText.h"
#include "paths/VerFlavorPaths.h"
#include "servicemanager/CProxyIChannelEvents.h"
#include "servicemanager/CommandAdmission.h"
#include "servicemanager/ServiceManagerDependencies.h"
#include "servicemanager/agent/CAgentEventSink.h"
#include "servicemanager/internet/InternetConnectionCheck.h"

// IServiceManager2 extends IServiceManager, so one interface table answers both.
template <>
struct rlu::AlsoAnswers<IServiceManager2> {
  using type = std::tuple<IServiceManager>;
};

class CServiceManager final : public rlu::ComObject<CServiceManager, IServiceManager2,
                                                    IConnectionPointContainer, IProvideClassInfo2>,
                              public CProxyIChannelEvents,
                              public rlu::InternetCheckHost,
                              private rlu::AgentEventHandler {
 public:
  // Creator used by the module's object map: the production collaborators. The service manager
  // cannot be aggregated.
  static HRESULT Create(IUnknown* outer, REFIID iid, void** out) noexcept;
  // Creator with the collaborators given; they must outlive the object.
  static HRESULT CreateWithDependencies(const rlu::ServiceManagerDependencies& dependencies,
                                        IUnknown* outer, REFIID iid, void** out) noexcept;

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
  STDMETHODIMP GetAgentStatus(BSTR* AgentVersion, long* RLVersion, BSTR* RLFlavor,
                              BSTR* channelName, long* UpdateMode,
                              long* UpdateState) noexcept override;
  STDMETHODIMP InitializeVFP(long ver, BSTR flavor, BSTR appPath) noexcept override;
  STDMETHODIMP InitializeChannels() noexcept override;
  STDMETHODIMP InstallOfflineChannel() noexcept override;

  // IServiceManager2:
  STDMETHODIMP IsInstallPendingForCommonFiles(BSTR channelName, long* pending) noexcept override;

  // Own operations, after the interface methods in this order.
  // The download base folder (shared or local), or a null BSTR when there is none; S_OK.
  virtual HRESULT GetDownloadBaseDirectory(BSTR* directory) noexcept;
  // Records the folder as the download folder, shared unless it lies in the application
  // folder; the last write's result.
  virtual HRESULT SetDownloadDirectory(BSTR directory) noexcept;
  // The fixed part of the file's version resource: 0, or the Windows error of the failing step.
  virtual DWORD GetFileFixedInfo(const char* path, VS_FIXEDFILEINFO* info) noexcept;
  // The file version's major and third parts, both -1 when the file has none; S_OK.
  virtual HRESULT GetFileVersionParts(const char* path, long* major, long* third) noexcept;

  // IConnectionPointContainer:
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) noexcept override;
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) noexcept override;

  // IProvideClassInfo:
  STDMETHODIMP GetClassInfo(ITypeInfo** info) noexcept override;
  // IProvideClassInfo2:
  STDMETHODIMP GetGUID(DWORD kind, GUID* guid) noexcept override;

  // InternetCheckHost:
  IServices* HeldServices() noexcept override;
  int ChannelError(BSTR channelName) noexcept override;
  void SetInternetConnected() noexcept override;

 private:
  friend class rlu::ComObject<CServiceManager, IServiceManager2, IConnectionPointContainer,
                              IProvideClassInfo2>;
  // The buffers of a store value and of the channel file's path.
  static constexpr unsigned kTextSize = rlu::kPathBufferSize;
  // The cookie of no connection to the agent's notification object.
  static constexpr DWORD kNotConnected = 0xFEFEFEFE;

  explicit CServiceManager(const rlu::ServiceManagerDependencies& dependencies) noexcept;
  ~CServiceManager() override;

  // Creates a missing channel file and makes a read-only one writable; false when it cannot.
  bool MakeChannelFileUsable() noexcept;
  // Copies the path calculator's channel file into m_channelFile.
  void TakeChannelFile() noexcept;

  // One key of the channel store into a buffer of kTextSize bytes; the buffer is emptied first
  // and holds the value only when the answer is 0.
  int ReadValue(const char* section, const char* key, char (&value)[kTextSize]) noexcept;
  int WriteValue(const char* section, const char* key, const char* value) noexcept;
  // A flag of section "ChannelInfo": true for a non-empty value the store reads as true.
  VARIANT_BOOL ReadChannelInfoFlag(const char* key) noexcept;
  // Makes `folder` the shared download folder when it passes the shared-folder rule
  // (E_INVALIDARG otherwise, with nothing written); the store's failure leaves the earlier pair.
  HRESULT ShareDownloadFolder(const rlu::AnsiString& folder);
  // The longest ANSI name among the collection's channels; 0 without any.
  size_t LongestChannelName();
  // The integer value of a key of the channel; 0 when it cannot be read or is empty.
  int ReadNumber(const char* channel, const char* key) noexcept;
  // AgentEventHandler:
  void OnAgentChannelStatus(BSTR channel, long code, BSTR text) noexcept override;
  void OnAgentChannelDownloadComplete(BSTR channel) noexcept override;
  bool TryHold() noexcept override { return tryAddRef(); }
  void Unhold() noexcept override { Release(); }

  // The agent's status block: the reader's result, the block filled only when it is 0.
  int ReadAgentStatus(rlu::GlobalStatusBlock* block) noexcept;
  // The agent main object with a reference of the caller's own, or null. Every call to the
  // agent goes through such a copy: the agent may be dropped (by a nested call or another
  // thread) while the call is still on the stack.
  rlu::ComPtr<IRLDAgent> Agent() const noexcept;
  // Creates the agent main object when there is none; the creation's result, else S_OK.
  HRESULT EnsureAgent() noexcept;
  // The same for a command that needs the agent: S_OK with m_agent set, else the creation's
  // failure (E_FAIL for a creation that answered success without an agent).
  HRESULT RequireAgent() noexcept;
  // Lets go of an agent whose process has gone, with the connection to its events.
  void DropAgent() noexcept;
  // Calls `call(IRLDAgent&)` on the agent (required first). When the answer says the agent's
  // process has gone, the agent is dropped and the call made once more on the agent that runs
  // now (another client may have started it). Defined in AgentCalls.h.
  template <typename Call>
  HRESULT CallAgent(Call&& call) noexcept;
  // The look at the agent's status before UpdateNow and ResetChannel, with the mutex held:
  // S_OK to go on, else the operation's answer.
  HRESULT PrepareAgent() noexcept;
  // Polls the status once a second until the update state is 1; `timeout` after the 31st miss.
  HRESULT WaitForIdle(HRESULT timeout) noexcept;
  // Advises the event sink on a new notification object; a failure leaves no connection.
  HRESULT ConnectAgentEvents() noexcept;
  // Whether the event sink is connected to a notification object.
  bool HasAgentEvents() const noexcept;
  // ApplicationExit, Install and InstallOfflineChannel, with the mutex held: an agent that is not
  // updating (created when none runs), then its answer to `command`.
  HRESULT CommandIdleAgent(HRESULT (IRLDAgent::*command)(long, BSTR, BSTR),
                           bool pauseForNewAgent) noexcept;

  // Whether an update of the shared updater waits for the channel (its marker file exists with
  // a host executable of a release version): S_OK, or E_FAIL when the installed updater's
  // version does not match the host executable's.
  HRESULT CheckUpdaterInstallPending(BSTR channelName, bool* pending);
  // Asks every hidden host instance to close, terminating those that do not end in time.
  void CloseHiddenHostInstances();

  // The message component, created and initialised for this product; null when it cannot be.
  std::unique_ptr<rlu::MessageInstance> OpenMessageInstance();
  // The message component's answers for Error, 0 for any step that fails.
  long FirstMessageEntryCode() noexcept;
  long CurrentMessageEntryCode(int messageFlag) noexcept;

  rlu::ServiceManagerDependencies m_dependencies;
  // Of the connection to the agent's notification source.
  DWORD m_eventCookie = kNotConnected;

  rlu::ComPtr<IServices> m_services;
  // m_agent, m_notifySource and m_eventCookie are guarded by m_agentLock: a client of a
  // multithreaded apartment may call GoodbyKiss or a command on one thread while another runs.
  // The lock is never held across a call out.
  rlu::ComPtr<IRLDAgent> m_agent;
  VARIANT_BOOL m_backgroundPermitted = VARIANT_FALSE;
  VARIANT_BOOL m_backgroundEnabled = VARIANT_FALSE;
  bool m_backgroundPermittedLoaded = false;
  bool m_backgroundEnabledLoaded = false;
  PkLockDirectoryList m_directoryLocks;
  // Set by the internet check, cleared by an agent event arriving on an RPC thread.
  std::atomic<std::uint32_t> m_internetConnected{0};
  rlu::VerFlavorPaths m_paths;
  long m_version = 0;
  rlu::Bstr m_flavor;
  rlu::Bstr m_appPath;
  char m_flavorA[kTextSize] = {};
  char m_appPathA[kTextSize] = {};
  char m_channelFile[kTextSize] = {};
  // The agent's notification object, while the event sink is advised on it; it goes with the
  // agent whose process it lives in.
  rlu::ComPtr<IChNotify> m_notifySource;
  // Made with the first connection and kept: the agent may hold it longer than we do.
  rlu::ComPtr<rlu::CAgentEventSink> m_eventSink;
  mutable SRWLOCK m_agentLock = SRWLOCK_INIT;
  // The agent command this object is running (CommandAdmission).
  std::atomic<rlu::AgentCommand> m_runningCommand{rlu::AgentCommand::kNone};
};
