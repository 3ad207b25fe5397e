/*
 * Serves class factories from a static table that links each CLSID to its creator function and its
 * registration resources. InitializeObjectMap must run first, because GetClassObject enters the
 * creation lock whenever it finds a class. The first request for a class builds its factory, later
 * ones reuse it, and TerminateObjectMap drops the table's references at the end.
 */
#include "ObjectMap.h"

#include <new>

#include "RLUServiceMgr_h.h"
#include "resource.h"
#include "servicemanager/CServiceManager.h"
#include "services/CService.h"
#include "services/CServices.h"

namespace rlu::module {
namespace {

// Registration walks this same table, so a row added here makes a class both creatable and
// registered. The last field starts null and is filled on first request.
ObjectMapEntry g_objectMap[] = {
    {&CLSID_CServiceManager, IDR_SERVICEMANAGER, IDS_SERVICEMANAGER_DESC, &CServiceManager::Create,
     Aggregation::Refused, nullptr},
    {&CLSID_CServices, IDR_SERVICES, IDS_SERVICES_DESC, &CServices::Create, Aggregation::Supported,
     nullptr},
    {&CLSID_CService, IDR_SERVICE, IDS_SERVICE_DESC, &CService::Create, Aggregation::Refused,
     nullptr},
};

// Guards the creation of the cached factories; clients may ask from several threads at once.
CRITICAL_SECTION g_creationLock;

class CreationLockGuard {
 public:
  CreationLockGuard() noexcept { ::EnterCriticalSection(&g_creationLock); }
  ~CreationLockGuard() { ::LeaveCriticalSection(&g_creationLock); }
  CreationLockGuard(const CreationLockGuard&) = delete;
  CreationLockGuard& operator=(const CreationLockGuard&) = delete;
};

}  // namespace

std::span<ObjectMapEntry> ObjectMap() { return g_objectMap; }

void InitializeObjectMap() noexcept { ::InitializeCriticalSection(&g_creationLock); }

void TerminateObjectMap() noexcept {
  for (ObjectMapEntry& entry : g_objectMap) {
    if (entry.cachedFactory) {
      // Gives up only the map's own reference; a client that still holds the factory keeps its
      // own.
      entry.cachedFactory->Release();
      entry.cachedFactory = nullptr;
    }
  }
  ::DeleteCriticalSection(&g_creationLock);
}

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (ObjectMapEntry& entry : g_objectMap) {
    if (*entry.clsid != clsid) continue;
    {
      // The null test and the assignment share one lock; otherwise two threads could both see null
      // and one factory would leak.
      CreationLockGuard lock;
      if (!entry.cachedFactory) {
        entry.cachedFactory = new (std::nothrow) ClassFactory<InstanceCreator>(
            entry.createInstance,
            {.aggregation = entry.aggregation, .lifetime = FactoryLifetime::Cached});
        if (!entry.cachedFactory) return E_OUTOFMEMORY;
      }
    }
    // Needs no lock, since a factory once set stays until TerminateObjectMap. The caller gets its
    // own reference, and a failed query for an unsupported interface leaves the factory cached.
    return entry.cachedFactory->QueryInterface(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace rlu::module
