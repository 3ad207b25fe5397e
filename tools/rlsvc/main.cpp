// rlsvc: a command-line client of the service manager, the way the accounting application uses
// it.
//   rlsvc describe                                   what the type library says
//   rlsvc channels <version> <flavor> <appPath>      the product's channels and their settings
//   rlsvc always <version> <flavor> <appPath> <channel> <0|1>   change a channel's setting
//   rlsvc update <version> <flavor> <appPath> <channel>...      one update run: the events as
//       they arrive with the run's progress, what is pending, Install, ApplicationExit and
//       GoodbyKiss; ends once the update agent has ended
#include <objbase.h>
#include <ocidl.h>
#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Product.h"
#include "RLUServiceMgr_h.h"
#include "UpdateSession.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"

namespace {

using rlsvc::kProgId;
using rlsvc::OpenProduct;
using rlsvc::Text;
using rlu::Bstr;
using rlu::ComPtr;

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
    std::fprintf(stderr, "%ls is not registered (%s)\n", kProgId, rlsvc::ResultText(hr).c_str());
    return 1;
  }
  ComPtr<IProvideClassInfo2> manager;
  hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IProvideClassInfo2,
                          manager.put_void());
  if (FAILED(hr)) {
    std::fprintf(stderr, "cannot create the service manager (%s)\n", rlsvc::ResultText(hr).c_str());
    return 1;
  }
  std::printf("created %ls\n", kProgId);
  ComPtr<ITypeInfo> classInfo;
  ComPtr<ITypeLib> library;
  UINT index = 0;
  hr = manager->GetClassInfo(classInfo.put());
  if (SUCCEEDED(hr)) hr = classInfo->GetContainingTypeLib(library.put(), &index);
  if (FAILED(hr)) {
    std::fprintf(stderr, "no type information (%s)\n", rlsvc::ResultText(hr).c_str());
    return 1;
  }
  PrintLibrary(library.get());
  return 0;
}

int Channels(const char* version, const char* flavor, const char* appPath) {
  ComPtr<IServiceManager> manager = OpenProduct(version, flavor, appPath);
  if (!manager) return 1;
  ComPtr<IServices> services;
  long count = 0;
  if (FAILED(manager->Services(services.put())) || FAILED(services->Count(&count))) {
    std::fprintf(stderr, "no services collection\n");
    return 1;
  }
  Bstr componentDir;
  manager->ComponentDir(componentDir.put());
  std::printf("%ld channels, components in %s\n", count, Text(componentDir).c_str());
  for (long index = 0; index < count; ++index) {
    ComPtr<IService> service;
    if (FAILED(services->GetServiceByIndex(index, service.put()))) continue;
    Bstr name, displayName, downloadDir;
    BOOL active = FALSE, hidden = FALSE, foreground = FALSE, background = FALSE;
    long alwaysUpdate = 0;
    service->get_Name(name.put());
    service->get_Active(&active);
    service->get_Hidden(&hidden);
    service->get_ForegroundDownloadEnabled(&foreground);
    service->get_BackgroundDownloadEnabled(&background);
    manager->get_DisplayName(name.get(), displayName.put());
    manager->get_AlwaysUpdate(name.get(), &alwaysUpdate);
    manager->ChannelDownloadDir(name.get(), downloadDir.put());
    std::printf("  %-10s %-18s", Text(name).c_str(), Text(displayName).c_str());
    std::printf(" active=%d hidden=%d foreground=%d background=%d always=%d\n", active != 0,
                hidden != 0, foreground != 0, background != 0, alwaysUpdate != 0);
    std::printf("  %-10s downloads to %s\n", "", Text(downloadDir).c_str());
  }
  return 0;
}

int SetAlwaysUpdate(const char* version, const char* flavor, const char* appPath,
                    const char* channel, const char* value) {
  ComPtr<IServiceManager> manager = OpenProduct(version, flavor, appPath);
  if (!manager) return 1;
  const Bstr name = rlu::BstrFromAnsi(channel);
  const HRESULT hr = manager->put_AlwaysUpdate(name.get(), std::atol(value));
  if (FAILED(hr)) {
    std::fprintf(stderr, "cannot change %s (%s)\n", channel, rlsvc::ResultText(hr).c_str());
    return 1;
  }
  long stored = 0;
  manager->get_AlwaysUpdate(name.get(), &stored);
  std::printf("%s always updates: %s\n", channel, stored ? "yes" : "no");
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: rlsvc describe\n"
               "       rlsvc channels <version> <flavor> <appPath>\n"
               "       rlsvc always <version> <flavor> <appPath> <channel> <0|1>\n"
               "       rlsvc update <version> <flavor> <appPath> <channel>...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  int result = 2;
  if (std::strcmp(argv[1], "describe") == 0) {
    result = Describe();
  } else if (std::strcmp(argv[1], "channels") == 0 && argc == 5) {
    result = Channels(argv[2], argv[3], argv[4]);
  } else if (std::strcmp(argv[1], "always") == 0 && argc == 7) {
    result = SetAlwaysUpdate(argv[2], argv[3], argv[4], argv[5], argv[6]);
  } else if (std::strcmp(argv[1], "update") == 0 && argc >= 6) {
    result =
        rlsvc::Update(argv[2], argv[3], argv[4], std::vector<std::string>(argv + 5, argv + argc));
  } else {
    result = Usage();
  }
  ::CoUninitialize();
  return result;
}
