// The updater library stand-in: its force answer from the registry, its count of host windows and
// its version resource; and the service manager's binding asking it.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "TempDir.h"
#include "com/LibraryBinder.h"
#include "com/ModulePath.h"
#include "servicemanager/bindings/FileVersionReader.h"
#include "servicemanager/bindings/TarnUpdateExports.h"
#include "servicemanager/bindings/UpdaterLibrary.h"

namespace rlu::test {
namespace {

// SetForce writes the value under this key of the current user and TearDown deletes the key, so no
// test leaves a force answer for the next.
constexpr char kSettingsKey[] = "Software\\Brenik\\RLUpdate\\TarnUpdate";

// Owns the window, so a copy would destroy it twice. HostWindow returns a braced temporary, which
// is built directly in the caller's variable without a copy.
struct Window {
  ~Window() {
    // Windows lets only the thread that created a window destroy it, so a Window must go out of
    // scope on the thread that made it.
    if (handle) ::DestroyWindow(handle);
  }
  HWND handle;
};

// The class stays registered for the life of the process, so a second test that asks for it meets
// ERROR_CLASS_ALREADY_EXISTS, which counts as success.
bool RegisterHostClass() {
  WNDCLASSA frame = {};
  frame.lpfnWndProc = ::DefWindowProcA;
  frame.hInstance = ::GetModuleHandleA(nullptr);
  frame.lpszClassName = "KestrelFrame";
  return ::RegisterClassA(&frame) || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// A hidden window of the host application's class.
Window HostWindow() {
  return {::CreateWindowA("KestrelFrame", "Books@@", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                          ::GetModuleHandleA(nullptr), nullptr)};
}

class TarnUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    // The library is taken from the test module's own folder by full path. A failed assertion here
    // keeps the test body from running with unbound functions.
    library_ = LibraryBinder(Path());
    ASSERT_TRUE(library_.loaded());
    ASSERT_TRUE(library_.Bind(force_));
    ASSERT_TRUE(library_.Bind(count_));
  }
  void TearDown() override { ::RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey); }

  static std::string Path() { return ThisModuleFolder() + "TarnUpdate.dll"; }
  static void SetForce(DWORD value) {
    ASSERT_EQ(::RegSetKeyValueA(HKEY_CURRENT_USER, kSettingsKey, "ForceApply", REG_DWORD, &value,
                                sizeof(value)),
              ERROR_SUCCESS);
  }

  LibraryBinder library_;
  RLU_LIBRARY_EXPORT(IsTarnToBeForceApplied) force_;
  RLU_LIBRARY_EXPORT(GetCountOfRlInstances) count_;
};

TEST_F(TarnUpdateTest, ForcesWhatTheRegistrySays) {
  ::RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
  // With the key absent the answer is no force.
  EXPECT_FALSE(force_("C:\\Ravenledge"));
  // 7 shows that any value but 0 forces, not just 1.
  for (const DWORD value : {1u, 0u, 7u}) {
    SetForce(value);
    EXPECT_EQ(force_(nullptr) != FALSE, value != 0) << value;
  }
}

TEST_F(TarnUpdateTest, CountsTheHostWindowsHiddenOrNot) {
  ASSERT_TRUE(RegisterHostClass());
  // Other host windows may already be open on the desktop, so the test compares with a starting
  // count: 1 before must become 3.
  const int before = count_(0);
  const Window hidden = HostWindow();
  const Window shown{::CreateWindowA("KestrelFrame", "Ravenledge", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     0, 0, 10, 10, nullptr, nullptr, ::GetModuleHandleA(nullptr),
                                     nullptr)};
  // Carries the host's class name as its title only. It must not be counted, which shows that the
  // class decides.
  const Window other{::CreateWindowA("Static", "KestrelFrame", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                     nullptr, ::GetModuleHandleA(nullptr), nullptr)};
  ASSERT_TRUE(hidden.handle && shown.handle && other.handle);
  EXPECT_EQ(count_(0), before + 2);
}

TEST_F(TarnUpdateTest, IsVersion21ReleaseB7) {
  long major = 0;
  long third = 0;
  ProductionFileVersionReader().Parts(Path().c_str(), &major, &third);
  EXPECT_EQ(major, 21);
  EXPECT_EQ(third, 3007);
}

// The binding the service manager asks, over a copy installed where it looks; without the library
// it answers no force and one instance (the caller's).
TEST_F(TarnUpdateTest, TheServiceManagersBindingAsksTheLibraryItFinds) {
  TempDir common, empty;
  // The parts are appended without a separator, so this path has to end in a backslash.
  // CreateDirectoryA makes one level at a time, hence a call for each part.
  std::string folder = common.path();
  for (const char* part : {"Brenik\\", "Ravenledge\\", "RLUpdate\\"}) {
    folder += part;
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  }
  ASSERT_TRUE(::CopyFileA(Path().c_str(), (folder + "TarnUpdate.dll").c_str(), TRUE));
  // The empty folder comes first, so the binding has to go on to the second one to find the
  // library.
  const std::unique_ptr<UpdaterLibrary> installed = TarnUpdateBelow({empty.path(), common.path()});
  const std::unique_ptr<UpdaterLibrary> missing = TarnUpdateBelow({empty.path()});

  SetForce(1);
  EXPECT_TRUE(installed->IsTarnToBeForceApplied("C:\\Ravenledge"));
  // The registry says force at this point, so a false answer shows that the registry is not
  // consulted without the library.
  EXPECT_FALSE(missing->IsTarnToBeForceApplied("C:\\Ravenledge"));
  SetForce(0);
  EXPECT_FALSE(installed->IsTarnToBeForceApplied("C:\\Ravenledge"));

  // Two host windows, so the library's count cannot pass for the answer without it.
  ASSERT_TRUE(RegisterHostClass());
  const Window first = HostWindow(), second = HostWindow();
  ASSERT_TRUE(first.handle && second.handle);
  EXPECT_EQ(installed->CountOfRlInstances(), count_(0));
  // At least 2 rather than exactly 2, because host windows from outside the test count too.
  EXPECT_GE(installed->CountOfRlInstances(), 2);
  EXPECT_EQ(missing->CountOfRlInstances(), 1);
}

}  // namespace
}  // namespace rlu::test
