// The service manager's connection to the update agent's events, and what each event becomes for
// the clients connected to IChannelEvents.
#include <utility>

#include "com/ComGuard.h"
#include "com/SrwLock.h"
#include "servicemanager/AgentControl.h"
#include "servicemanager/CServiceManager.h"

HRESULT CServiceManager::ConnectAgentEvents() noexcept {
  HRESULT hr = S_OK;
  if (!m_eventSink) hr = rlu::CAgentEventSink::Create(*this, m_dependencies.agent, &m_eventSink);
  // Made and advised outside the lock (calls out), published once the connection stands.
  rlu::ComPtr<IChNotify> source;
  if (SUCCEEDED(hr)) hr = m_dependencies.agent.CreateNotifySource(source.put());
  if (SUCCEEDED(hr) && !source) hr = E_FAIL;
  rlu::ComPtr<IConnectionPointContainer> container;
  rlu::ComPtr<IConnectionPoint> point;
  if (SUCCEEDED(hr)) hr = source.as(&container);
  if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(DIID__IChNotifyEvents, point.put());
  DWORD cookie = kNotConnected;
  if (SUCCEEDED(hr)) hr = point->Advise(static_cast<IDispatch*>(m_eventSink.get()), &cookie);
  rlu::ComPtr<IChNotify> earlier;
  {
    const rlu::SrwLockGuard lock(m_agentLock, rlu::SrwLockGuard::kExclusive);
    // A failure leaves no connection, as GoodbyKiss would.
    earlier = std::move(m_notifySource);
    m_eventCookie = SUCCEEDED(hr) ? cookie : kNotConnected;
    if (SUCCEEDED(hr)) m_notifySource = std::move(source);
  }
  return hr;
}

bool CServiceManager::HasAgentEvents() const noexcept {
  const rlu::SrwLockGuard lock(m_agentLock, rlu::SrwLockGuard::kShared);
  return static_cast<bool>(m_notifySource);
}

STDMETHODIMP CServiceManager::GoodbyKiss() noexcept {
  // Unadvising is a call out, which lets other calls in.
  const rlu::ComPtr<IServiceManager2> keepAlive(this);
  rlu::ComPtr<IChNotify> source;
  DWORD cookie = kNotConnected;
  {
    // Disconnected whatever the agent says: a source that refuses to let go is not asked again.
    const rlu::SrwLockGuard lock(m_agentLock, rlu::SrwLockGuard::kExclusive);
    source = std::move(m_notifySource);
    cookie = std::exchange(m_eventCookie, kNotConnected);
  }
  if (!source) return S_OK;
  rlu::ComPtr<IConnectionPointContainer> container;
  rlu::ComPtr<IConnectionPoint> point;
  HRESULT hr = source.as(&container);
  if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(DIID__IChNotifyEvents, point.put());
  if (SUCCEEDED(hr)) hr = point->Unadvise(cookie);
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
