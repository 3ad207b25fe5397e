/*
 * Finds the updater library below a list of folders and puts single questions to it. Each question
 * runs the folder supplier, takes the first existing file, loads it, binds one export and calls
 * it. The supplier is the only difference between the production object, which asks Windows for
 * the folders, and one made for a fixed list. Failures never reach the caller of a question: it
 * gets a default answer instead.
 */
#include <shlobj.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "com/LibraryBinder.h"
#include "paths/PathText.h"
#include "servicemanager/bindings/TarnUpdateExports.h"
#include "servicemanager/bindings/UpdaterLibrary.h"

namespace rlu {
namespace {

constexpr char kRelativePath[] = "Brenik\\Ravenledge\\RLUpdate\\TarnUpdate.dll";

bool IsFile(const std::string& path) noexcept {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  // A directory of that name does not count as the library.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ProgramFilesFolder(int csidl) {
  char folder[MAX_PATH] = {};
  // A folder Windows cannot name becomes an empty string, which FindTarnUpdateDll skips.
  if (FAILED(::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
  return folder;
}

// The folders are asked again for each question, as the library may be installed meanwhile.
class TarnUpdateDll final : public UpdaterLibrary {
 public:
  explicit TarnUpdateDll(std::function<std::vector<std::string>()> folders)
      : folders_(std::move(folders)) {}

  std::string Locate() override { return FindTarnUpdateDll(folders_()); }

  // The library is loaded for one question and unloaded after it.
  bool IsTarnToBeForceApplied(const char* appPath) noexcept override {
    try {
      const LibraryBinder library(Locate());
      RLU_LIBRARY_EXPORT(IsTarnToBeForceApplied) ask;
      // Bind comes first, so ask is called only once it points to the export.
      return library.Bind(ask) && ask(appPath) != FALSE;
    } catch (...) {
      return false;
    }
  }

  long CountOfRlInstances() noexcept override {
    try {
      const LibraryBinder library(Locate());
      RLU_LIBRARY_EXPORT(GetCountOfRlInstances) count;
      // When the export cannot be bound, the answer is 1, for the instance that is asking.
      return library.Bind(count) ? count(0) : 1;
    } catch (...) {
      return 1;
    }
  }

 private:
  std::function<std::vector<std::string>()> folders_;
};

}  // namespace

std::string FindTarnUpdateDll(const std::vector<std::string>& programFilesFolders) {
  for (const std::string& folder : programFilesFolders) {
    // Joined to an empty folder, the path would start with a backslash and mean the root of the
    // current drive.
    if (folder.empty()) continue;
    const std::string path =
        folder + (EndsWithBackslash(folder.c_str()) ? "" : "\\") + kRelativePath;
    // A path that would not fit is no file Windows could load.
    if (path.size() < MAX_PATH && IsFile(path)) return path;
  }
  return {};
}

std::unique_ptr<UpdaterLibrary> TarnUpdateBelow(std::vector<std::string> programFilesFolders) {
  // The closure owns the list, so the caller's folders need not outlive the object.
  return std::make_unique<TarnUpdateDll>(
      [folders = std::move(programFilesFolders)] { return folders; });
}

UpdaterLibrary& ProductionUpdaterLibrary() {
  static TarnUpdateDll library([] {
    return std::vector<std::string>{ProgramFilesFolder(CSIDL_PROGRAM_FILES_COMMON),
                                    ProgramFilesFolder(CSIDL_PROGRAM_FILES_COMMONX86)};
  });
  return library;
}

}  // namespace rlu
