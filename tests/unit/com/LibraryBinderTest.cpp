// The binder fills each slot from the export its declaration names, through a library loaded by
// full path.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "com/LibraryBinder.h"

// Declared, never defined: no library exports it.
extern "C" int RluNoSuchExport(int);

namespace rlu {
namespace {

std::wstring Kernel32() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  return length && length < MAX_PATH ? std::wstring(folder) + L"\\kernel32.dll" : std::wstring();
}

// The name comes with the slot: there is no way to give another one.
template <typename Slot>
concept BindsByAnotherName = requires(const LibraryBinder& binder, Slot& slot) {
  binder.Bind(slot, "GetTickCount64");
};
static_assert(!BindsByAnotherName<RLU_LIBRARY_EXPORT(GetCurrentProcessId)>);
static_assert(RLU_LIBRARY_EXPORT(GetCurrentProcessId)::name() ==
              std::string_view("GetCurrentProcessId"));

TEST(LibraryBinder, FillsEachSlotWithTheExportItNames) {
  const LibraryBinder library(Kernel32());
  ASSERT_TRUE(library.loaded());
  RLU_LIBRARY_EXPORT(GetCurrentProcessId) processId;
  ASSERT_TRUE(library.Bind(processId));
  EXPECT_EQ(processId(), ::GetCurrentProcessId());

  RLU_LIBRARY_EXPORT(RluNoSuchExport) missing;
  EXPECT_FALSE(library.Bind(missing));
  EXPECT_FALSE(missing);
}

TEST(LibraryBinder, WithoutAPathLoadsNothingAndBindsNothing) {
  // A bare name would have gone through the search path.
  const LibraryBinder unloaded[] = {LibraryBinder(), LibraryBinder(std::wstring()),
                                    LibraryBinder(std::string())};
  for (const LibraryBinder& library : unloaded) {
    EXPECT_FALSE(library.loaded());
    RLU_LIBRARY_EXPORT(GetCurrentProcessId) processId;
    EXPECT_FALSE(library.Bind(processId));
    EXPECT_EQ(processId.get(), nullptr);
  }
}

}  // namespace
}  // namespace rlu
