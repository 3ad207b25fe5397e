// TarnUpdate.dll stand-in: the two questions the service manager asks the product's updater.
#include <windows.h>

#include <cstring>

#include "servicemanager/bindings/TarnUpdateExports.h"

namespace {

constexpr char kSettingsKey[] = "Software\\Brenik\\RLUpdate\\TarnUpdate";
constexpr char kForceValue[] = "ForceApply";
constexpr char kHostClass[] = "KestrelFrame";

BOOL CALLBACK CountHostWindow(HWND window, LPARAM count) {
  char name[64] = {};
  if (::GetClassNameA(window, name, sizeof(name)) > 0 && std::strcmp(name, kHostClass) == 0) {
    ++*reinterpret_cast<int*>(count);
  }
  return TRUE;
}

}  // namespace

// Whether the updater's own update must go first: what the value "ForceApply" under
// HKCU\Software\Brenik\RLUpdate\TarnUpdate says (a DWORD, non-zero for yes); no for no value.
BOOL WINAPI IsTarnToBeForceApplied(const char* /*appPath*/) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (::RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, kForceValue, RRF_RT_REG_DWORD, nullptr,
                     &value, &size) != ERROR_SUCCESS) {
    return FALSE;
  }
  return value != 0 ? TRUE : FALSE;
}

// How many host application instances run: the top-level windows of the host's class, hidden or
// not. The argument is reserved (the service manager passes 0).
int WINAPI GetCountOfRlInstances(int /*reserved*/) {
  int count = 0;
  ::EnumWindows(CountHostWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}
