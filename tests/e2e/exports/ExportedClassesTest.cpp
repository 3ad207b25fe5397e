#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "PkLockDirectory.h"
#include "PkLockDirectoryList.h"

namespace {

// A folder of its own under the temporary folder.
class Folder {
 public:
  Folder() {
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "rlu-exports-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~Folder() {
    ::DeleteFileA((path_ + "\\.RLLock.lck").c_str());
    ::RemoveDirectoryA(path_.c_str());
  }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

TEST(ExportedLocks, LockThroughTheImportLibrary) {
  Folder folder;
  PkLockDirectory lock;
  ASSERT_EQ(lock.LockDirectory(folder.path()), 1);
  PkLockDirectory other;
  other.SetLockDirectory(folder.path());
  EXPECT_EQ(other.IsLocked(), 1);
  EXPECT_EQ(other.LockDirectory(), 0);
  lock.UnlockDirectory();
  EXPECT_EQ(other.LockDirectory(), 1);
}

TEST(ExportedLocks, ListNumbersItsLocks) {
  Folder folder;
  PkLockDirectoryList list;
  list.SetDeleteAfterUnlock(1);
  EXPECT_EQ(list.GetDeleteAfterUnlock(), 1);
  const int number = list.Add(folder.path());
  EXPECT_EQ(number, 1);
  EXPECT_EQ(list.Add(folder.path()), 0) << "already locked by the list itself";
  list.Remove(number);
  EXPECT_EQ(::GetFileAttributesA((std::string(folder.path()) + "\\.RLLock.lck").c_str()),
            INVALID_FILE_ATTRIBUTES);
}

}  // namespace
