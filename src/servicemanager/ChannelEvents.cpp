// The service manager as the source of IChannelEvents: its connection point container, and the
// class information that names the source interface.
#include <vector>

#include "com/ComGuard.h"
#include "com/HResult.h"
#include "servicemanager/CServiceManager.h"
#include "servicemanager/TypeLibraryVersion.h"

// The container offers a single connection point, the one for IChannelEvents. The vector allocates
// and this method is noexcept, so the list is built inside ComGuard, where an exception cannot
// reach the method's boundary.
STDMETHODIMP CServiceManager::EnumConnectionPoints(IEnumConnectionPoints** points) noexcept {
  if (!points) return E_POINTER;
  *points = nullptr;
  return rlu::ComGuard([&] {
    std::vector<rlu::ComPtr<IConnectionPoint>> all;
    all.emplace_back(&ChannelEventsPoint());
    return rlu::EnumerateConnectionPoints(std::move(all), points);
  });
}

STDMETHODIMP CServiceManager::FindConnectionPoint(REFIID iid, IConnectionPoint** point) noexcept {
  if (!point) return E_POINTER;
  *point = nullptr;
  // DIID_IChannelEvents is the one source interface accepted; for another IID the caller gets
  // CONNECT_E_NOCONNECTION and a null pointer. On success the added reference is the caller's to
  // release.
  if (iid != DIID_IChannelEvents) return CONNECT_E_NOCONNECTION;
  *point = &ChannelEventsPoint();
  (*point)->AddRef();
  return S_OK;
}

STDMETHODIMP CServiceManager::GetClassInfo(ITypeInfo** info) noexcept {
  if (!info) return E_POINTER;
  *info = nullptr;
  rlu::ComPtr<ITypeLib> library;
  // LoadRegTypeLib finds the library through the registry, so an unregistered type library makes
  // this fail, with *info left null.
  RLU_RETURN_IF_FAILED(::LoadRegTypeLib(LIBID_SERVICEMGR2003Lib, rlu::kTypeLibMajor,
                                        rlu::kTypeLibMinor, rlu::kTypeLibLocale, library.put()));
  return library->GetTypeInfoOfGuid(CLSID_CServiceManager, info);
}

STDMETHODIMP CServiceManager::GetGUID(DWORD kind, GUID* guid) noexcept {
  if (!guid) return E_POINTER;
  // The only kind answered is the default source interface, and its GUID is the one
  // FindConnectionPoint accepts, so a client can pass it straight on.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *guid = GUID_NULL;
    return E_INVALIDARG;
  }
  *guid = DIID_IChannelEvents;
  return S_OK;
}
