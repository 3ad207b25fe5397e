#include <windows.h>

#include <string>

#include "com/Handles.h"
#include "com/ModulePath.h"
#include "servicemanager/UpdaterLibrary.h"

namespace rlu {
namespace {

using IsTarnToBeForceAppliedFunction = BOOL(WINAPI*)(const char*);

class TarnUpdateDll final : public UpdaterLibrary {
 public:
  bool IsTarnToBeForceApplied(const char* appPath) noexcept override {
    try {
      const std::string folder = ThisModuleFolder();
      if (folder.empty()) return false;
      const std::string path = folder + "TarnUpdate.dll";
      if (path.size() >= MAX_PATH) return false;
      // By full path, and what it needs from beside it: never through the search path.
      UniqueModule library(::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
      if (!library) return false;
      const auto ask = reinterpret_cast<IsTarnToBeForceAppliedFunction>(
          reinterpret_cast<void*>(::GetProcAddress(library.get(), "IsTarnToBeForceApplied")));
      return ask && ask(appPath) != FALSE;
    } catch (...) {
      return false;
    }
  }
};

}  // namespace

UpdaterLibrary& ProductionUpdaterLibrary() {
  static TarnUpdateDll library;
  return library;
}

}  // namespace rlu
