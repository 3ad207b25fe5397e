// The updater library stand-in: its force answer from the registry, its count of host windows and
// its version resource.
#include <gtest/gtest.h>
#include <windows.h>

#include "com/Handles.h"
#include "com/ModulePath.h"
#include "servicemanager/FileVersionReader.h"

namespace rlu::test {
namespace {

constexpr char kSettingsKey[] = "Software\\Brenik\\RLUpdate\\TarnUpdate";

class TarnUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    library_.reset(::LoadLibraryA(Path().c_str()));
    ASSERT_TRUE(library_);
    force_ = reinterpret_cast<BOOL(WINAPI*)(const char*)>(
        reinterpret_cast<void*>(::GetProcAddress(library_.get(), "IsTarnToBeForceApplied")));
    count_ = reinterpret_cast<int(WINAPI*)(int)>(
        reinterpret_cast<void*>(::GetProcAddress(library_.get(), "GetCountOfRlInstances")));
    ASSERT_TRUE(force_ && count_);
  }
  void TearDown() override { ::RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey); }

  static std::string Path() { return ThisModuleFolder() + "TarnUpdate.dll"; }

  UniqueModule library_;
  BOOL(WINAPI* force_)(const char*) = nullptr;
  int(WINAPI* count_)(int) = nullptr;
};

TEST_F(TarnUpdateTest, ForcesWhatTheRegistrySays) {
  ::RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
  EXPECT_FALSE(force_("C:\\Ravenledge"));
  for (const DWORD value : {1u, 0u, 7u}) {
    ASSERT_EQ(::RegSetKeyValueA(HKEY_CURRENT_USER, kSettingsKey, "ForceApply", REG_DWORD, &value,
                                sizeof(value)),
              ERROR_SUCCESS);
    EXPECT_EQ(force_(nullptr) != FALSE, value != 0) << value;
  }
}

TEST_F(TarnUpdateTest, CountsTheHostWindowsHiddenOrNot) {
  WNDCLASSA frame = {};
  frame.lpfnWndProc = ::DefWindowProcA;
  frame.hInstance = ::GetModuleHandleA(nullptr);
  frame.lpszClassName = "KestrelFrame";
  ASSERT_TRUE(::RegisterClassA(&frame) || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  const int before = count_(0);
  struct Window {
    ~Window() {
      if (handle) ::DestroyWindow(handle);
    }
    HWND handle;
  };
  Window hidden{::CreateWindowA("KestrelFrame", "Books@@", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, frame.hInstance, nullptr)};
  Window shown{::CreateWindowA("KestrelFrame", "Ravenledge", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               10, 10, nullptr, nullptr, frame.hInstance, nullptr)};
  Window other{::CreateWindowA("Static", "KestrelFrame", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                               nullptr, frame.hInstance, nullptr)};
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

}  // namespace
}  // namespace rlu::test
