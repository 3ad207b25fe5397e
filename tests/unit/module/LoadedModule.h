// RLUServiceMgr.dll loaded from the test program's folder, with its entry points.
#pragma once

#include <objbase.h>

#include <string>

#include "com/Handles.h"
#include "com/ModulePath.h"

namespace rlu::test {

// Loads the DLL by full path while being constructed and looks up its two COM exports by name; a
// failed load or lookup leaves the pointer null. The call wrappers go through those pointers
// unchecked, so loaded() has to be true before either is used, while path() works even after a
// failed load.
class LoadedModule {
 public:
  LoadedModule() : path_(ThisModuleFolder() + "RLUServiceMgr.dll") {
    module_.reset(::LoadLibraryA(path_.c_str()));
    if (!module_) return;
    getClassObject_ = reinterpret_cast<decltype(getClassObject_)>(
        reinterpret_cast<void*>(::GetProcAddress(module_.get(), "DllGetClassObject")));
    canUnloadNow_ = reinterpret_cast<decltype(canUnloadNow_)>(
        reinterpret_cast<void*>(::GetProcAddress(module_.get(), "DllCanUnloadNow")));
  }

  bool loaded() const { return module_ && getClassObject_ && canUnloadNow_; }
  const std::string& path() const { return path_; }
  HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** out) const {
    return getClassObject_(clsid, iid, out);
  }
  HRESULT canUnloadNow() const { return canUnloadNow_(); }

 private:
  std::string path_;
  UniqueModule module_;
  HRESULT(STDAPICALLTYPE* getClassObject_)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT(STDAPICALLTYPE* canUnloadNow_)() = nullptr;
};

}  // namespace rlu::test
