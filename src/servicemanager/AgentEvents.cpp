// The service manager's connection to the update agent's events, and what each event becomes for
// the clients connected to IChannelEvents.
#include "com/ComGuard.h"
#include "servicemanager/AgentControl.h"
#include "servicemanager/CServiceManager.h"

HRESULT CServiceManager::ConnectAgentEvents() noexcept {
  HRESULT hr = S_OK;
  if (!m_eventSink) hr = rlu::CAgentEventSink::Create(*this, m_dependencies.agent, &m_eventSink);
  if (SUCCEEDED(hr)) hr = m_dependencies.agent.CreateNotifySource(m_notifySource.put());
  if (SUCCEEDED(hr) && !m_notifySource) hr = E_FAIL;
  rlu::ComPtr<IConnectionPointContainer> container;
  rlu::ComPtr<IConnectionPoint> point;
  if (SUCCEEDED(hr)) hr = m_notifySource.as(&container);
  if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(DIID__IChNotifyEvents, point.put());
  if (SUCCEEDED(hr)) {
    DWORD cookie = 0;
    hr = point->Advise(static_cast<IDispatch*>(m_eventSink.get()), &cookie);
    if (SUCCEEDED(hr)) m_eventCookie = cookie;
  }
  if (FAILED(hr)) GoodbyKiss();
  return hr;
}

STDMETHODIMP CServiceManager::GoodbyKiss() noexcept {
  if (!m_notifySource) return S_OK;
  rlu::ComPtr<IConnectionPointContainer> container;
  rlu::ComPtr<IConnectionPoint> point;
  HRESULT hr = m_notifySource.as(&container);
  if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(DIID__IChNotifyEvents, point.put());
  if (SUCCEEDED(hr)) hr = point->Unadvise(m_eventCookie);
  // Disconnected whatever the agent said: a source that refuses to let go is not asked again.
  m_eventCookie = kNotConnected;
  m_notifySource = nullptr;
  return hr;
}

void CServiceManager::OnAgentChannelStatus(BSTR channel, long code, BSTR text) noexcept {
  // A client's sink may release its last reference to us while we fire.
  const rlu::ComPtr<IServiceManager2> keepAlive(this);
  if (code == rlu::agent_control::kUpdatesCompleteCode) {
    Fire_ChannelUpdatesComplete(text);
    // The run is over: the next ordinary request asks about the connection again.
    m_internetConnected = 0;
  } else {
    Fire_ChannelStatus(channel, text);
  }
}

void CServiceManager::OnAgentChannelDownloadComplete(BSTR channel) noexcept {
  const rlu::ComPtr<IServiceManager2> keepAlive(this);
  Fire_ChannelDownloadComplete(channel);
}

// What the internet check asks of us.

IServices* CServiceManager::HeldServices() noexcept { return m_services.get(); }

int CServiceManager::ChannelError(BSTR channelName) noexcept {
  int error = 0;
  Error(channelName, &error);
  return error;
}

void CServiceManager::SetInternetConnected() noexcept { m_internetConnected = 1; }
