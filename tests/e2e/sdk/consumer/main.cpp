// Uses one class of each exported family through the import library: an XML document made and
// read back, and a folder locked and unlocked. Prints what it saw; exits 0 only when all held.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "CXMLDOMDocument.h"
#include "PkLockDirectory.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

void UseDocument() {
  CXMLDOMDocument document;
  Check(document.init(), "CXMLDOMDocument::init");
  Check(document.putXML(L"<consumer built=\"C++14\"/>"), "CXMLDOMDocument::putXML");
  BSTR xml = document.getXML();
  Check(xml != nullptr && std::wcsstr(xml, L"consumer built=\"C++14\"") != nullptr,
        "CXMLDOMDocument::getXML gives the document back");
  ::SysFreeString(xml);
}

void UseLock() {
  char temp[MAX_PATH];
  const DWORD length = ::GetTempPathA(MAX_PATH, temp);
  Check(length > 0 && length < MAX_PATH, "GetTempPathA");
  if (length == 0 || length >= MAX_PATH) return;
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof folder, "%srlu-sdk-consumer-%lu\\", temp, ::GetCurrentProcessId());
  ::CreateDirectoryA(folder, nullptr);
  {
    PkLockDirectory lock;
    Check(lock.LockDirectory(folder) == 1, "PkLockDirectory::LockDirectory");
    Check(lock.IsLocked() == 1, "PkLockDirectory::IsLocked");
    lock.UnlockDirectory();
    Check(lock.IsLocked() == 0, "PkLockDirectory::UnlockDirectory");
  }
  ::RemoveDirectoryA(folder);
}

}  // namespace

int main() {
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    std::printf("FAILED: CoInitializeEx\n");
    return 1;
  }
  UseDocument();
  UseLock();
  ::CoUninitialize();
  std::printf("%s\n", failures == 0 ? "sdk consumer: all checks passed" : "sdk consumer: failed");
  return failures == 0 ? 0 : 1;
}
