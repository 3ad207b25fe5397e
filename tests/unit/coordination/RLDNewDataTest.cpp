/*
 * Checks that the time of a marker file in an update folder is read as Unix seconds. RLDNewData
 * takes the folder, looks at .NewData unless SetFileName chose another name, and GetTime answers
 * -1 when no time can be had. SetFileName answers 0 for an accepted name and 1 for a refused one.
 */
#include "coordination/RLDNewData.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "TempDir.h"
#include "com/Handles.h"

namespace rlu {
namespace {

using test::TempDir;

// 2021-03-04 05:06:07 UTC and 2022-11-12 13:14:15 UTC.
constexpr int64_t kNewDataTime = 1614834367;
// Differs from the other time, so reading the wrong marker cannot pass unnoticed.
constexpr int64_t kLastUpdateTime = 1668258855;

// Writes a marker and dates it; a local-time slip in the reader would show as hours off.
void WriteMarker(const std::string& path, int64_t unixSeconds) {
  // The marker stays empty: only its date carries information.
  ASSERT_TRUE(test::WriteFileText(path, ""));
  UniqueFileHandle file(::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file);
  // File times count 100-nanosecond steps from 1601, which is 11644473600 seconds before 1970. For
  // 1614834367 that gives 13259307967 seconds, or 132593079670000000 steps, split into two 32-bit
  // halves below.
  const ULONGLONG ticks = (static_cast<ULONGLONG>(unixSeconds) + 11644473600ull) * 10000000ull;
  FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  // Only the last-write time is set, so that is the one GetTime has to report.
  ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &time));
}

// A channel's update folder as the agent leaves it after a download.
class RLDNewDataTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteMarker(folder.file(".NewData"), kNewDataTime);
    WriteMarker(folder.file(".LastUpdate"), kLastUpdateTime);
  }
  std::string bare() const { return folder.path().substr(0, folder.path().size() - 1); }

  TempDir folder;
};

TEST_F(RLDNewDataTest, ReadsTheMarkersOfTheUpdateFolder) {
  for (const std::string& given : {folder.path(), bare()}) {
    SCOPED_TRACE(given);
    RLDNewData marker(given.c_str());
    EXPECT_EQ(marker.GetTime(), kNewDataTime);
    EXPECT_EQ(marker.SetFileName(".LastUpdate"), 0);
    EXPECT_EQ(marker.GetTime(), kLastUpdateTime);
    // Null brings back the default name, .NewData.
    EXPECT_EQ(marker.SetFileName(nullptr), 0);
    EXPECT_EQ(marker.GetTime(), kNewDataTime);
  }
}

TEST_F(RLDNewDataTest, NoMarkerNoTime) {
  const std::string missingFolder = folder.path() + "Payroll";
  const std::string tooLong = folder.path() + std::string(MAX_PATH, 'f');
  for (const char* given :
       std::initializer_list<const char*>{missingFolder.c_str(), tooLong.c_str(), "", nullptr}) {
    SCOPED_TRACE(given ? given : "null");
    EXPECT_EQ(RLDNewData(given).GetTime(), -1);
  }
  RLDNewData marker(folder.path().c_str());
  // A name is judged by its form alone; that the file is missing shows only in GetTime.
  EXPECT_EQ(marker.SetFileName(".Missing"), 0);
  EXPECT_EQ(marker.GetTime(), -1);
}

TEST_F(RLDNewDataTest, FileNameMustStayInsideTheFolder) {
  // This subfolder has no markers but its parent does, so a followed "..\\.NewData" would give a
  // real time instead of -1.
  ASSERT_TRUE(::CreateDirectoryA(folder.file("Payroll").c_str(), nullptr));
  RLDNewData marker(folder.file("Payroll").c_str());
  // Windows drops trailing dots and spaces, so "..." and ".. " name the folder and its parent.
  for (const char* name :
       {"..\\.NewData", "../.NewData", "C:.NewData", "", ".", "..", "...", ". ", ".. "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(marker.SetFileName(name), 1);
    EXPECT_EQ(marker.GetTime(), -1);
  }
}

}  // namespace
}  // namespace rlu
