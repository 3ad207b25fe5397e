// IsInstallPendingForCommonFiles: an update of the shared updater waits while several instances
// of the host application run. Hidden instances are closed; the user is told to close the others.
#include <cstring>
#include <string>
#include <vector>

#include "com/AnsiText.h"
#include "com/ComGuard.h"
#include "paths/PathText.h"
#include "servicemanager/CServiceManager.h"

namespace {

constexpr char kHostClass[] = "KestrelFrame";
constexpr UINT kAskVersion = WM_USER + 161;  // 0x4A1
constexpr UINT kAskToClose = WM_USER + 190;  // 0x4BE
constexpr char kCloseInstancesMessage[] =
    "A critical Ravenledge update is waiting for installation."
    "To install, close all the running instances of Ravenledge "
    "and restart the one you are using currently.";
constexpr char kApplicabilitySection[] = "TarnApplicability";
constexpr std::size_t kMostPath = rlu::kPathBufferSize - 1;

bool IsFile(const std::string& path) noexcept {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "P", "A", "B" or "R" by thousands of the version's third part, then the rest; empty for any
// other thousand (an unreadable version among them).
std::string ReleaseCode(long third) {
  static constexpr char kLetters[] = "PABR";
  const long thousand = third / 1000;
  if (thousand < 1 || thousand > 4) return {};
  return kLetters[thousand - 1] + std::to_string(third % 1000);
}

// The marker's value for the release. The buffer grows while the value fills it, up to what a
// profile value can hold at all.
std::string ReadApplicability(const std::string& marker, const std::string& release) {
  constexpr DWORD kStep = 512;
  constexpr DWORD kMost = 64 * 1024;
  std::vector<char> value(kStep);
  for (;;) {
    const DWORD size = static_cast<DWORD>(value.size());
    const DWORD length = ::GetPrivateProfileStringA(kApplicabilitySection, release.c_str(), "",
                                                    value.data(), size, marker.c_str());
    if (length + 1 < size || size >= kMost) return std::string(value.data(), length);
    value.resize(size + kStep);
  }
}

bool IsHiddenInstanceTitle(const std::string& title) {
  return title.size() >= 3 && title.compare(title.size() - 2, 2, "@@") == 0;
}

}  // namespace

STDMETHODIMP CServiceManager::IsInstallPendingForCommonFiles(BSTR channelName,
                                                             long* pending) noexcept {
  if (!pending) return E_POINTER;
  *pending = -1;
  // The message box and the waits for closing instances serve the apartment.
  const rlu::ComPtr<IServiceManager2> keepAlive(this);
  return rlu::ComGuard([&]() -> HRESULT {
    if (m_dependencies.updater.CountOfRlInstances() <= 1) return S_OK;
    bool updaterPending = false;
    const HRESULT checked = CheckUpdaterInstallPending(channelName, &updaterPending);
    if (!updaterPending) return checked;
    CloseHiddenHostInstances();
    if (m_dependencies.updater.CountOfRlInstances() <= 1) return checked;
    *pending = 0;
    m_dependencies.userMessage.Show(kCloseInstancesMessage);
    return checked;
  });
}

HRESULT CServiceManager::CheckUpdaterInstallPending(BSTR channelName, bool* pending) {
  *pending = false;
  const std::string folder = m_appPathA;
  const std::string base = rlu::EndsWithBackslash(folder.c_str()) ? folder : folder + "\\";
  std::string host = base + "rlw.exe";
  if (!IsFile(host)) host = base + "rlw32.exe";
  long major = -1;
  long third = -1;
  m_dependencies.fileVersions.Parts(host.c_str(), &major, &third);
  const std::string release = ReleaseCode(third);
  if (release.empty()) return S_OK;

  // The path calculator refuses a name that is not one plain path component.
  const char* updateDir = m_paths.GetChannelUpdateDir(rlu::AnsiFromBstr(channelName).c_str());
  if (!updateDir || !*updateDir) return S_OK;
  const std::string marker = std::string(updateDir) + ".target\\Tarn.ini";
  if (marker.size() > kMostPath || !IsFile(marker)) return S_OK;
  *pending = true;
  // The marker alone makes the installation pending; its value is read as the updater leaves it
  // and decides nothing.
  ReadApplicability(marker, release);

  const std::string updater = m_dependencies.updater.Locate();
  if (updater.empty()) return S_OK;
  long updaterMajor = -1;
  long updaterThird = -1;
  m_dependencies.fileVersions.Parts(updater.c_str(), &updaterMajor, &updaterThird);
  if (updaterMajor != major || updaterThird % 1000 != third % 1000) return E_FAIL;
  return S_OK;
}

void CServiceManager::CloseHiddenHostInstances() {
  rlu::HostWindows& windows = m_dependencies.hostWindows;
  const DWORD ourProcess = ::GetCurrentProcessId();
  for (HWND window : windows.TopLevelWindows()) {
    if (windows.ClassName(window) != kHostClass) continue;
    if (!IsHiddenInstanceTitle(windows.Title(window)) || windows.Visible(window)) continue;
    // The instance that asks is never closed: it would wait for its own end, then kill itself.
    const DWORD process = windows.ProcessId(window);
    if (process == ourProcess) continue;
    // Every version is closed; the instance is still asked for it first, as it expects.
    windows.Send(window, kAskVersion);
    // Asked to close even when its process cannot be opened; only then it is not waited for.
    rlu::UniqueHandle handle = m_dependencies.hostProcesses.Open(process);
    windows.Send(window, kAskToClose);
    if (handle &&
        !m_dependencies.hostProcesses.WaitForEnd(handle.get(), m_dependencies.hostCloseWaitMs)) {
      m_dependencies.hostProcesses.Terminate(handle.get());
      m_dependencies.hostProcesses.WaitForEnd(handle.get(), m_dependencies.hostTerminateWaitMs);
    }
  }
}
