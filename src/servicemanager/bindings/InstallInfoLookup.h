// A channel's install-info object, as InstallPending reaches it: found by its ProgID (the running
// object first, then a new in-process instance) and asked its one question. The objects belong
// to the update agent's side; the production binding is the COM lookup.
#pragma once

#include <windows.h>

#include <memory>

namespace rlu {

class InstallInfo {
 public:
  virtual ~InstallInfo() = default;
  // The install-info interface's fifth method: non-zero when an installation is pending.
  virtual HRESULT IsInstallPending(long* pending) = 0;
};

class InstallInfoLookup {
 public:
  virtual ~InstallInfoLookup() = default;
  // S_OK with the object, or a failure (and no object) when there is none for that ProgID.
  virtual HRESULT Find(const char* progId, std::unique_ptr<InstallInfo>* object) = 0;
};

// CLSIDFromProgID, then GetActiveObject or CoCreateInstance in process. Shared by the process.
InstallInfoLookup& ProductionInstallInfoLookup();

}  // namespace rlu
