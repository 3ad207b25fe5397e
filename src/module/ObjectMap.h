// The module's object map: one entry per creatable class, in registration order, each with its
// cached class factory.
#pragma once

#include <unknwn.h>

#include <span>

#include "com/ClassFactory.h"

namespace rlu::module {

struct ObjectMapEntry {
  const CLSID* clsid;
  UINT registryScript;  // resource of type "REGISTRY"
  UINT description;     // string resource
  InstanceCreator createInstance;
  Aggregation aggregation;
  IClassFactory* cachedFactory;  // the map's own reference; created on first request
};

std::span<ObjectMapEntry> ObjectMap();

// Process attach / detach: set up the creation lock; release the cached factories and tear down.
void InitializeObjectMap() noexcept;
void TerminateObjectMap() noexcept;

// DllGetClassObject: the cached factory of the class, queried for `iid`.
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) noexcept;

}  // namespace rlu::module
