/*
 * Creates the registered service manager in this process, asks it for its class information and
 * goes from there to the type library that contains the class. LibraryJson turns that library into
 * one Json value, which is then either written as it is or laid out by PrintLibrary, so both forms
 * show the same data. A COM call that fails on this way ends the command with kExitFailed and the
 * HRESULT. The calling thread must have initialised COM before.
 */
#include "Describe.h"

#include <objbase.h>
#include <ocidl.h>
#include <oleauto.h>

#include <cstdio>

#include "Outcome.h"
#include "Product.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"

namespace rlsvc {
namespace {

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
    // Enumerations, records, aliases and the like end here; they are still listed.
    default:
      return "other";
  }
}

// Index -1 asks GetDocumentation for the library or the type itself, not for a member. A type that
// cannot be loaded is left out, so there may be fewer entries than GetTypeInfoCount says.
Json LibraryJson(ITypeLib* library) {
  Bstr name, help;
  library->GetDocumentation(-1, name.put(), help.put(), nullptr, nullptr);
  Json entries = Json::array();
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    ComPtr<ITypeInfo> info;
    if (FAILED(library->GetTypeInfo(i, info.put()))) continue;
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) continue;
    Bstr entry, entryHelp;
    info->GetDocumentation(-1, entry.put(), entryHelp.put(), nullptr, nullptr);
    Json described = {{"kind", KindName(attr->typekind)},
                      {"name", Utf8(entry.get())},
                      {"help", Utf8(entryHelp.get())}};
    if (attr->typekind == TKIND_COCLASS) {
      // A class has interfaces but no functions of its own, so it gets a different count.
      // PrintLibrary chooses its wording by which of the two keys is there.
      described["interfaces"] = attr->cImplTypes;
    } else {
      described["methods"] = attr->cFuncs;
    }
    entries.push_back(described);
    // The attributes belong to this ITypeInfo and must go back through it; what is needed from
    // them has been copied into the entry by now.
    info->ReleaseTypeAttr(attr);
  }
  return {{"library", Utf8(name.get())}, {"help", Utf8(help.get())}, {"entries", entries}};
}

void PrintLibrary(const Json& library) {
  Print("type library %s: %s\n", library["library"].get<std::string>().c_str(),
        library["help"].get<std::string>().c_str());
  for (const Json& entry : library["entries"]) {
    Print("  %-16s %-18s %s", entry["kind"].get<std::string>().c_str(),
          entry["name"].get<std::string>().c_str(), entry["help"].get<std::string>().c_str());
    if (entry.contains("interfaces")) {
      Print(" (implements %u interfaces)\n", entry["interfaces"].get<unsigned>());
    } else {
      Print(" (%u methods)\n", entry["methods"].get<unsigned>());
    }
  }
}

}  // namespace

int Describe(const Output& output) {
  CLSID clsid;
  HRESULT hr = ::CLSIDFromProgID(kProgId, &clsid);
  if (FAILED(hr)) {
    return output.Fail(kExitFailed, "RLDServiceMgr2003.ServiceManager2003 is not registered", hr);
  }
  ComPtr<IProvideClassInfo2> manager;
  hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IProvideClassInfo2,
                          manager.put_void());
  if (FAILED(hr)) return output.Fail(kExitFailed, "cannot create the service manager", hr);
  ComPtr<ITypeInfo> classInfo;
  ComPtr<ITypeLib> library;
  UINT index = 0;
  hr = manager->GetClassInfo(classInfo.put());
  if (SUCCEEDED(hr)) hr = classInfo->GetContainingTypeLib(library.put(), &index);
  if (FAILED(hr))
    return output.Fail(kExitFailed, "the service manager has no type information", hr);
  const Json described = LibraryJson(library.get());
  if (output.json()) {
    output.Write(described);
  } else {
    Print("created RLDServiceMgr2003.ServiceManager2003\n");
    PrintLibrary(described);
  }
  return kExitOk;
}

}  // namespace rlsvc
