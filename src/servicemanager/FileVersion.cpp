// The version resource of a file, for comparing the host application with the updater.
#include "servicemanager/CServiceManager.h"
#include "servicemanager/bindings/FileVersionReader.h"

DWORD CServiceManager::GetFileFixedInfo(const char* path, VS_FIXEDFILEINFO* info) noexcept {
  return rlu::ReadFileFixedInfo(path, info);
}

HRESULT CServiceManager::GetFileVersionParts(const char* path, long* major, long* third) noexcept {
  if (major) *major = -1;
  if (third) *third = -1;
  if (!major || !third) return E_POINTER;
  rlu::ProductionFileVersionReader().Parts(path, major, third);
  return S_OK;
}
