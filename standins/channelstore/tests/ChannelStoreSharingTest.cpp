// The store among users, sessions and elevation, simulated under Wine: names of objects held by
// someone else with a descriptor that denies everything, leftovers that cannot be written, and
// a channel file whose rights and attributes an installer set.
#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ChannelFilePath.h"
#include "ChannelStoreFixture.h"
#include "ConcurrentWriters.h"
#include "IniDocument.h"
#include "TempDir.h"
#include "channelstore/RLUChannelExports.h"
#include "com/Handles.h"

namespace rlu::channel {
namespace {

// A descriptor with an empty access list: nobody may open what it secures.
class DenyAll {
 public:
  DenyAll() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorA("D:", SDDL_REVISION_1, &descriptor,
                                                               nullptr)) {
      attributes_.lpSecurityDescriptor = descriptor;
    }
  }
  ~DenyAll() { ::LocalFree(attributes_.lpSecurityDescriptor); }
  DenyAll(const DenyAll&) = delete;
  DenyAll& operator=(const DenyAll&) = delete;
  SECURITY_ATTRIBUTES* get() { return attributes_.lpSecurityDescriptor ? &attributes_ : nullptr; }

 private:
  SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

// The names by which the writer lock and change counter of a channel file were once shared
// between processes: what a standard user's process would find made by an elevated one.
std::vector<std::string> SharedObjectNames(const std::string& identity) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : identity) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
  std::vector<std::string> names;
  for (const char* prefix : {"Global\\", ""}) {
    names.push_back(std::string(prefix) + "RLUChannel_WriterLock_" + hex);
    names.push_back(std::string(prefix) + "RLUChannel_ChangeCounter_" + hex);
  }
  return names;
}

std::string DaclText(const std::string& file) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoA(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  char* text = nullptr;
  std::string result;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    result = text;
    ::LocalFree(text);
  }
  ::LocalFree(descriptor);
  return result;
}

using ChannelStoreSharing = ChannelStoreFixture;

TEST_F(ChannelStoreSharing, NamesHeldByAnotherUserKeepNoWriterOut) {
  constexpr int kWriters = 2;
  constexpr int kKeys = 100;
  ChannelFilePath path;
  ASSERT_EQ(ChannelFilePath::Resolve(file_.c_str(), &path), kChannelOk);
  DenyAll denyAll;
  ASSERT_TRUE(denyAll.get());
  // Held as objects of another kind as well: Wine lets its all-powerful user open an object
  // whatever its descriptor says, but no one can open an event as a mutex or a mapping.
  std::vector<UniqueHandle> squatted;
  for (const std::string& name : SharedObjectNames(path.identity())) {
    squatted.emplace_back(::CreateEventA(denyAll.get(), TRUE, FALSE, name.c_str()));
    ASSERT_TRUE(squatted.back()) << name;
  }
  ASSERT_EQ(write("Shared", "Before", "kept"), kChannelOk);

  RunConcurrentWriters(file_, kWriters, kKeys);
  if (HasFatalFailure()) return;
  const IniDocument document = IniDocument::Parse(test::ReadFileText(file_));
  int lost = 0;
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kKeys; ++i) {
      if (!document.find("Shared", WriterKey(w, i))) ++lost;
    }
  }
  EXPECT_EQ(lost, 0) << "of " << kWriters * kKeys << " acknowledged writes";
  EXPECT_TRUE(document.find("Shared", "Before"));
}

TEST_F(ChannelStoreSharing, LeftoversNobodyCanWriteAreInNoOnesWay) {
  // A temporary file of the name earlier versions used, and a lock file, both left read-only
  // and with rights that deny everyone.
  ChannelFilePath path;
  ASSERT_EQ(ChannelFilePath::Resolve(file_.c_str(), &path), kChannelOk);
  test::TempDir other;
  const std::string fresh = other.file("RLChan.dat");
  ChannelFilePath freshPath;
  ASSERT_EQ(ChannelFilePath::Resolve(fresh.c_str(), &freshPath), kChannelOk);
  const std::string leftovers[] = {file_ + ".rlu-tmp", std::string(freshPath.lockFile().begin() + 4,
                                                                   freshPath.lockFile().end())};
  DenyAll denyAll;
  for (const std::string& leftover : leftovers) {
    ASSERT_TRUE(test::WriteFileText(leftover, "left over")) << leftover;
    PACL empty = nullptr;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    ::GetSecurityDescriptorDacl(denyAll.get()->lpSecurityDescriptor, &present, &empty, &defaulted);
    ::SetNamedSecurityInfoA(const_cast<char*>(leftover.c_str()), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION, nullptr, nullptr, empty, nullptr);
    ASSERT_TRUE(::SetFileAttributesA(leftover.c_str(), FILE_ATTRIBUTE_READONLY));
  }
  // Under Wine, run as root, neither the attribute nor the rights stop a write; a folder of the
  // temporary file's name cannot be overwritten by anyone.
  const std::string folder = fresh + ".rlu-tmp";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  for (const std::string& file : {file_, fresh}) {
    for (const char* value : {"1", "2"}) {
      EXPECT_EQ(CHANNEL_WritePrivateProfileString("S", "K", value, file.c_str()), kChannelOk)
          << file;
      char buffer[8];
      EXPECT_EQ(CHANNEL_GetPrivateProfileString("S", "K", "", buffer, sizeof(buffer), file.c_str()),
                kChannelOk);
      EXPECT_STREQ(buffer, value) << file;
    }
  }
  for (const std::string& leftover : leftovers) {
    ::SetFileAttributesA(leftover.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(ChannelStoreSharing, AWriteKeepsTheFilesAttributesAndRights) {
  ASSERT_EQ(write("S", "K", "1"), kChannelOk);
  constexpr DWORD kInstalled = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(::SetFileAttributesA(file_.c_str(), kInstalled));
  // An installer's grant to every user of the machine.
  PSECURITY_DESCRIPTOR grant = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA(
      "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)", SDDL_REVISION_1, &grant, nullptr));
  PACL dacl = nullptr;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(grant, &present, &dacl, &defaulted));
  const DWORD set =
      ::SetNamedSecurityInfoA(const_cast<char*>(file_.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
  ::LocalFree(grant);
  const std::string granted = DaclText(file_);
  const bool rightsKept = set == ERROR_SUCCESS && granted.find(";BU)") != std::string::npos;

  for (const char* value : {"2", "3"}) {
    ASSERT_EQ(write("S", "K", value), kChannelOk);
    EXPECT_EQ(read("S", "K"), value);
    EXPECT_EQ(::GetFileAttributesA(file_.c_str()) & kInstalled, kInstalled) << value;
    if (rightsKept) {
      EXPECT_EQ(DaclText(file_), granted) << value;
    }
  }
  ::SetFileAttributesA(file_.c_str(), FILE_ATTRIBUTE_NORMAL);
  // Wine keeps no rights of its own for a file on a Linux file system (it shows the file's
  // mode), so there only the attributes can be seen to survive.
}

}  // namespace
}  // namespace rlu::channel
