// The commands to the update agent. They take the service-manager mutex and go to the agent's
// main object, which the agent binding brings; until it is here they say so rather than pretend
// to succeed.
#include "servicemanager/CServiceManager.h"

STDMETHODIMP CServiceManager::UpdateNow(BSTR) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::CancelUpdates() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::ResetChannel(BSTR) noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::ApplicationExit() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::Install() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::InstallOfflineChannel() noexcept { return E_NOTIMPL; }
STDMETHODIMP CServiceManager::IsInstallPendingForCommonFiles(BSTR, long* pending) noexcept {
  if (pending) *pending = -1;
  return E_NOTIMPL;
}
STDMETHODIMP CServiceManager::GetAgentVer(BSTR* version) noexcept {
  if (version) *version = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CServiceManager::GoodbyKiss() noexcept {
  if (!m_notifySource) return S_OK;
  // Only UpdateNow connects to the agent's events; the disconnection comes with it.
  return E_NOTIMPL;
}
