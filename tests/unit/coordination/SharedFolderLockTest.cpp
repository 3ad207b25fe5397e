// Directory locks in folders that other users share, through the classes RLUServiceMgr.dll
// exports. Under Wine every process runs as root, so another user's files are played by what
// still binds root: a file made immutable on the Linux side, a hard link, a Linux symbolic link,
// a directory where the lock file should be. The read-only attribute and a read-only descriptor
// are set as well, which is what binds a standard user on Windows.
#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <string>

#include "LinuxSide.h"
#include "PkLockDirectory.h"

namespace {

using rlu::test::Folder;
using rlu::test::LinuxSide;
using rlu::test::ReadFileText;
using rlu::test::WriteFileText;

const std::string kMessage = "Ravenledge Lock File - Do Not Delete!\n\n";
const char* const kLockFile = ".RLLock.lck";

bool Writable(const std::string& path) {
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

// The rights that the file's descriptor grants to everyone, from its allow entries.
ACCESS_MASK EveryoneMayDo(const std::string& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return 0;
  }
  PSID everyone = nullptr;
  ::ConvertStringSidToSidA("WD", &everyone);
  ACCESS_MASK granted = 0;
  for (DWORD i = 0; dacl != nullptr && everyone != nullptr && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (::GetAce(dacl, i, reinterpret_cast<void**>(&ace)) &&
        ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
        ::EqualSid(reinterpret_cast<PSID>(&ace->SidStart), everyone)) {
      granted |= ace->Mask;
    }
  }
  ::LocalFree(everyone);
  ::LocalFree(descriptor);
  return granted;
}

TEST(SharedFolderLock, LockFileLetsEveryUserTakeItOver) {
  Folder dir;
  PkLockDirectory lock;
  ASSERT_EQ(lock.LockDirectory(dir.path().c_str()), 1);
  lock.UnlockDirectory();
  const ACCESS_MASK needed = FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE;
  const ACCESS_MASK granted = EveryoneMayDo(dir.file(kLockFile));
  EXPECT_EQ(granted & needed, needed) << std::hex << granted;
  EXPECT_EQ(granted & (WRITE_DAC | WRITE_OWNER), 0u) << "nobody may shut the others out";
}

TEST(SharedFolderLock, StaleFileThatCannotBeWrittenIsTakenOver) {
  Folder dir;
  const std::string stale = dir.file(kLockFile);
  ASSERT_TRUE(WriteFileText(stale, "left by another user"));
  // Everything that keeps another user from writing: the attribute, a descriptor granting only
  // read, and (the one that binds root under Wine) the Linux immutable flag.
  ASSERT_TRUE(::SetFileAttributesA(stale.c_str(), FILE_ATTRIBUTE_READONLY));
  PSECURITY_DESCRIPTOR readOnly = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(
      "D:P(A;;FR;;;WD)", SDDL_REVISION_1, &readOnly, nullptr));
  ::SetFileSecurityA(stale.c_str(), DACL_SECURITY_INFORMATION, readOnly);
  ::LocalFree(readOnly);
  LinuxSide linux;
  const LinuxSide::Immutable immutable(linux, stale);
  if (Writable(stale)) GTEST_SKIP() << "nothing here keeps this process from writing a file";

  PkLockDirectory lock;
  EXPECT_EQ(lock.SetDeleteAfterUnlock(1), 1);
  EXPECT_EQ(lock.IsLocked(), 0) << "nobody holds it";
  ASSERT_EQ(lock.LockDirectory(dir.path().c_str()), 1);
  PkLockDirectory other;
  EXPECT_EQ(other.LockDirectory(dir.path().c_str()), 0);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(other.IsLocked(), 1);
  lock.UnlockDirectory();
  EXPECT_EQ(other.IsLocked(), 0);
  EXPECT_EQ(ReadFileText(stale), "left by another user");
}

TEST(SharedFolderLock, NameThatCannotBeOpenedIsNoLockAndFailsClearly) {
  Folder dir;
  ASSERT_TRUE(::CreateDirectoryA(dir.file(kLockFile).c_str(), nullptr));
  PkLockDirectory lock;
  EXPECT_EQ(lock.SetLockDirectory(dir.path().c_str()), 1);
  EXPECT_EQ(lock.IsLocked(), 0);
  EXPECT_EQ(lock.LockDirectory(), 0);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(SharedFolderLock, LockFileThatLeadsElsewhereIsRefused) {
  Folder dir, elsewhere;
  const std::string victim = elsewhere.file("victim.dat");
  const std::string missing = elsewhere.file("never-made.dat");
  const std::string lockFile = dir.file(kLockFile);
  ASSERT_TRUE(WriteFileText(victim, "someone's data"));
  LinuxSide linux;
  const struct {
    const char* what;
    bool (*make)(LinuxSide&, const std::string& target, const std::string& link);
    const std::string& target;
  } cases[] = {
      {"hard link",
       [](LinuxSide&, const std::string& target, const std::string& link) {
         return ::CreateHardLinkA(link.c_str(), target.c_str(), nullptr) != FALSE;
       },
       victim},
      {"symbolic link",
       [](LinuxSide& side, const std::string& target, const std::string& link) {
         return side.Symlink(target, link);
       },
       victim},
      {"symbolic link to nothing",
       [](LinuxSide& side, const std::string& target, const std::string& link) {
         return side.Symlink(target, link);
       },
       missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.make(linux, c.target, lockFile)) {
      ADD_FAILURE() << "cannot make the " << c.what;
      continue;
    }
    PkLockDirectory lock;
    EXPECT_EQ(lock.SetDeleteAfterUnlock(1), 1);
    EXPECT_EQ(lock.LockDirectory(dir.path().c_str()), 0);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
    lock.UnlockDirectory();
    EXPECT_EQ(ReadFileText(victim), "someone's data");
    EXPECT_EQ(::GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    // Removed from the Linux side: Windows' delete would follow the link.
    ASSERT_TRUE(linux.Remove(lockFile));
  }
}

TEST(SharedFolderLock, FolderSwappedBeforeTheUnlockKeepsTheNewFoldersFile) {
  Folder parent;
  const std::string folder = parent.file("Payroll"), moved = parent.file("Moved");
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  PkLockDirectory lock;
  EXPECT_EQ(lock.SetDeleteAfterUnlock(1), 1);
  ASSERT_EQ(lock.LockDirectory(folder.c_str()), 1);
  if (!::MoveFileA(folder.c_str(), moved.c_str())) {
    GTEST_SKIP() << "this file system keeps a folder with an open file in place";
  }
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  const std::string newFile = folder + "\\" + kLockFile;
  ASSERT_TRUE(WriteFileText(newFile, "the new folder's own"));

  lock.UnlockDirectory();
  EXPECT_EQ(ReadFileText(newFile), "the new folder's own");
  // The file it held is stale now, wherever it went.
  PkLockDirectory next;
  EXPECT_EQ(next.LockDirectory(moved.c_str()), 1);
}

}  // namespace
