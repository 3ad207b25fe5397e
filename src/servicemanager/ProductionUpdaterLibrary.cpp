/*
 * Finds TarnUpdate.dll under the common program files folders and puts the update control's
 * questions to its exports. Each question locates the file, loads it, calls one export and unloads
 * it again, so no module handle is kept between calls and a library installed later is picked up
 * by the next question. When the file, the load or the export fails, the question gets a fixed
 * harmless answer instead of an error.
 */
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "com/Handles.h"
#include "servicemanager/UpdaterLibrary.h"

namespace rlu {
namespace {

using IsTarnToBeForceAppliedFunction = BOOL(WINAPI*)(const char*);
using GetCountOfRlInstancesFunction = int(WINAPI*)(int);

constexpr char kRelativePath[] = "Brenik\\Ravenledge\\RLUpdate\\TarnUpdate.dll";

bool IsFile(const std::string& path) noexcept {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ProgramFilesFolder(int csidl) {
  char folder[MAX_PATH] = {};
  // An empty text stands for a folder the system does not have; FindTarnUpdateDll skips it.
  if (FAILED(::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
  return folder;
}

// The library for one question; unloaded when the owner goes.
UniqueModule LoadTarnUpdate(const std::string& path) noexcept {
  if (path.empty()) return {};
  // By full path, and what it needs from beside it: never through the search path.
  return UniqueModule(::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

template <typename Function>
Function Export(const UniqueModule& library, const char* name) noexcept {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library.get(), name)));
}

class TarnUpdateDll final : public UpdaterLibrary {
 public:
  std::string Locate() override {
    // The first folder holding the file wins, so the order here decides between two installed
    // copies.
    return FindTarnUpdateDll({ProgramFilesFolder(CSIDL_PROGRAM_FILES_COMMON),
                              ProgramFilesFolder(CSIDL_PROGRAM_FILES_COMMONX86)});
  }

  bool IsTarnToBeForceApplied(const char* appPath) noexcept override {
    // Building the paths can throw, and an exception leaving a noexcept method would end the
    // process.
    try {
      const UniqueModule library = LoadTarnUpdate(Locate());
      if (!library) return false;
      const auto ask = Export<IsTarnToBeForceAppliedFunction>(library, "IsTarnToBeForceApplied");
      return ask && ask(appPath) != FALSE;
    } catch (...) {
      return false;
    }
  }

  long CountOfRlInstances() noexcept override {
    try {
      const UniqueModule library = LoadTarnUpdate(Locate());
      // One instance means nobody to wait for: IsInstallPendingForCommonFiles stops at a count of
      // 1 or less.
      if (!library) return 1;
      const auto count = Export<GetCountOfRlInstancesFunction>(library, "GetCountOfRlInstances");
      return count ? count(0) : 1;
    } catch (...) {
      return 1;
    }
  }
};

}  // namespace

std::string FindTarnUpdateDll(const std::vector<std::string>& programFilesFolders) {
  for (const std::string& folder : programFilesFolders) {
    if (folder.empty()) continue;
    // MAX_PATH counts the terminating null, so at most 259 characters pass.
    const std::string path = folder + (folder.back() == '\\' ? "" : "\\") + kRelativePath;
    // A path that would not fit is no file Windows could load.
    if (path.size() < MAX_PATH && IsFile(path)) return path;
  }
  return {};
}

UpdaterLibrary& ProductionUpdaterLibrary() {
  static TarnUpdateDll library;
  return library;
}

}  // namespace rlu
