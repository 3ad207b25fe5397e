// The updater library stand-in (TarnUpdate.dll from beside the test program) installed where the
// product keeps it, "Brenik\Ravenledge\RLUpdate" below the common program files folder of the
// prefix; removed again, with the folders made for it, when the object goes. The place is
// machine-wide: tests that install it hold the lock common_program_files.
#pragma once

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

#include "com/ModulePath.h"

namespace rlu::test {

class InstalledUpdaterLibrary {
 public:
  InstalledUpdaterLibrary() {
    char common[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT,
                                  common))) {
      ADD_FAILURE() << "no common program files folder";
      return;
    }
    std::string folder = common;
    for (const char* part : {"\\Brenik", "\\Ravenledge", "\\RLUpdate"}) {
      folder += part;
      if (::CreateDirectoryA(folder.c_str(), nullptr)) made_.push_back(folder);
    }
    path_ = folder + "\\TarnUpdate.dll";
    EXPECT_TRUE(::CopyFileA((ThisModuleFolder() + "TarnUpdate.dll").c_str(), path_.c_str(), FALSE))
        << path_;
  }
  ~InstalledUpdaterLibrary() {
    if (!path_.empty()) {
      EXPECT_TRUE(::DeleteFileA(path_.c_str())) << path_;
    }
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
      ::RemoveDirectoryA(folder->c_str());
    }
  }
  InstalledUpdaterLibrary(const InstalledUpdaterLibrary&) = delete;
  InstalledUpdaterLibrary& operator=(const InstalledUpdaterLibrary&) = delete;

  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
  std::vector<std::string> made_;
};

}  // namespace rlu::test
