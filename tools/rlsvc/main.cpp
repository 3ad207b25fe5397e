// rlsvc: a command-line client of the service manager, the way the accounting application uses
// it. `rlsvc describe` creates the service manager by ProgID and prints what its type library
// says about it.
#include <objbase.h>
#include <ocidl.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>

#include "com/Bstr.h"
#include "com/ComPtr.h"

namespace {

using rlu::Bstr;
using rlu::ComPtr;

const wchar_t kProgId[] = L"RLDServiceMgr2003.ServiceManager2003";

const char* KindName(TYPEKIND kind) {
  switch (kind) {
    case TKIND_COCLASS:
      return "class";
    case TKIND_INTERFACE:
      return "interface";
    case TKIND_DISPATCH:
      return "event interface";
    default:
      return "other";
  }
}

void PrintLibrary(ITypeLib* library) {
  Bstr name, help;
  library->GetDocumentation(-1, name.put(), help.put(), nullptr, nullptr);
  std::printf("type library %ls: %ls\n", name.get(), help.get());
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    ComPtr<ITypeInfo> info;
    if (FAILED(library->GetTypeInfo(i, info.put()))) continue;
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) continue;
    Bstr entry, entryHelp;
    info->GetDocumentation(-1, entry.put(), entryHelp.put(), nullptr, nullptr);
    std::printf("  %-16s %-18ls %ls", KindName(attr->typekind), entry.get(), entryHelp.get());
    if (attr->typekind == TKIND_COCLASS) {
      std::printf(" (implements %u interfaces)\n", attr->cImplTypes);
    } else {
      std::printf(" (%u methods)\n", attr->cFuncs);
    }
    info->ReleaseTypeAttr(attr);
  }
}

int Describe() {
  CLSID clsid;
  HRESULT hr = ::CLSIDFromProgID(kProgId, &clsid);
  if (FAILED(hr)) {
    std::fprintf(stderr, "%ls is not registered (0x%08lX)\n", kProgId, hr);
    return 1;
  }
  ComPtr<IProvideClassInfo2> manager;
  hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IProvideClassInfo2,
                          manager.put_void());
  if (FAILED(hr)) {
    std::fprintf(stderr, "cannot create the service manager (0x%08lX)\n", hr);
    return 1;
  }
  std::printf("created %ls\n", kProgId);
  ComPtr<ITypeInfo> classInfo;
  ComPtr<ITypeLib> library;
  UINT index = 0;
  hr = manager->GetClassInfo(classInfo.put());
  if (SUCCEEDED(hr)) hr = classInfo->GetContainingTypeLib(library.put(), &index);
  if (FAILED(hr)) {
    std::fprintf(stderr, "no type information (0x%08lX)\n", hr);
    return 1;
  }
  PrintLibrary(library.get());
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: rlsvc describe\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  int result = 2;
  if (std::strcmp(argv[1], "describe") == 0) {
    result = Describe();
  } else {
    result = Usage();
  }
  ::CoUninitialize();
  return result;
}
