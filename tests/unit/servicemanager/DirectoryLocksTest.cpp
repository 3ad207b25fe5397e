// Directory locks, the channel's new-data and last-update markers, and InstallPending.
#include <gtest/gtest.h>

#include <optional>

#include "ServiceManagerFixture.h"
#include "coordination/RLDNewData.h"
#include "paths/VerFlavorPaths.h"

namespace rlu::test {
namespace {

const Bstr kWeather(L"Weather");

// Adds helpers that build the real folders and marker files on disk, because locks and markers
// work on the file system while the settings come from the fake store.
class DirectoryLocksTest : public ServiceManagerFixture {
 protected:
  // The channel's update folder as the path calculator names it, created.
  std::string UpdateDir(const char* channel) {
    // The folder comes from the path calculator with the same version, flavor and application path
    // as the manager, so both sides look in the same place.
    VerFlavorPaths paths(store_);
    paths.Init(kVersion, flavor_.c_str(), kAppPath);
    const std::string folder = paths.GetChannelUpdateDir(channel);
    // Cuts the last folder off to get its parent. sizeof counts the closing zero, so it is 9 for
    // the 8 characters of ".update\", and the + 1 makes up for that: a path ending in
    // "Weather\.update\" is cut to "Weather\". CreateDirectoryA makes only one level at a time, so
    // the parents must come first, and a folder that already exists does no harm.
    const std::string download = folder.substr(0, folder.size() - sizeof(".update\\") + 1);
    ::CreateDirectoryA(LocalDownloadBase().c_str(), nullptr);
    ::CreateDirectoryA(download.c_str(), nullptr);
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
  }
  // A marker file in the channel's update folder; answers its time as RLDNewData reads it.
  long long WriteMarker(const char* channel, const char* name) {
    const std::string folder = UpdateDir(channel);
    EXPECT_TRUE(WriteFileText(folder + name, "x"));
    // Reading the time back through RLDNewData gives the tests the exact number to expect, without
    // converting file times themselves.
    RLDNewData marker(folder.c_str());
    marker.SetFileName(name);
    return marker.GetTime();
  }
};

TEST_F(DirectoryLocksTest, AFolderIsLockedOnceAndEitherUnlockReleasesIt) {
  ComPtr<IServiceManager2> manager = Initialized();
  const Bstr folder = BstrFromAnsi(data_.path());
  long first = 0;
  // Starts at 7 so that the refused lock must visibly set the number to 0.
  long second = 7;
  ASSERT_EQ(manager->LockDirectory(folder.get(), &first), S_OK);
  EXPECT_NE(first, 0);
  EXPECT_EQ(manager->LockDirectory(folder.get(), &second), E_FAIL);
  EXPECT_EQ(second, 0);

  // Unlocking a number that holds no lock succeeds and changes nothing. The next line proves it,
  // as the folder is still locked.
  for (long unused : {0L, -1L, 128L, first + 1}) EXPECT_EQ(manager->UnlockDirectory(unused), S_OK);
  EXPECT_EQ(manager->LockDirectory(folder.get(), &second), E_FAIL);
  // A number from LockDirectory is released through UnlockChannel as well.
  EXPECT_EQ(manager->UnlockChannel(first), S_OK);
  EXPECT_EQ(manager->LockDirectory(folder.get(), &second), S_OK);
  EXPECT_NE(second, 0);

  const Bstr missing = BstrFromAnsi(data_.file("nowhere\\"));
  long number = 7;
  // A folder that does not exist and a null folder both give E_FAIL with number 0, while only a
  // missing output pointer gives E_POINTER.
  EXPECT_EQ(manager->LockDirectory(missing.get(), &number), E_FAIL);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(manager->LockDirectory(nullptr, &number), E_FAIL);
  EXPECT_EQ(manager->LockDirectory(folder.get(), nullptr), E_POINTER);
}

TEST_F(DirectoryLocksTest, LockChannelTellsSuccessOnlyByItsNumber) {
  ComPtr<IServiceManager2> manager = Initialized();
  long number = 7;
  // The channel's folders do not exist yet, so no lock is taken. The result is S_OK all the same,
  // and callers must test the number against 0.
  EXPECT_EQ(manager->LockChannel(kWeather.get(), &number), S_OK);
  EXPECT_EQ(number, 0);

  UpdateDir("Weather");
  EXPECT_EQ(manager->LockChannel(kWeather.get(), &number), S_OK);
  EXPECT_NE(number, 0);
  const Bstr folder = BstrFromAnsi(LocalDownloadBase() + "Weather\\");
  long again = 7;
  // The channel lock covers the download folder itself, not its update folder, so LockDirectory on
  // that folder collides with it. Releasing the number through UnlockDirectory frees it again.
  EXPECT_EQ(manager->LockDirectory(folder.get(), &again), E_FAIL);
  EXPECT_EQ(manager->UnlockDirectory(number), S_OK);
  EXPECT_EQ(manager->LockDirectory(folder.get(), &again), S_OK);

  const Bstr notAName(L"..\\x");
  EXPECT_EQ(manager->LockChannel(notAName.get(), &number), S_OK);
  EXPECT_EQ(number, 0);

  // Windows opens these as Weather's own folder; none of them is a channel of its own.
  ASSERT_EQ(manager->UnlockDirectory(again), S_OK);
  for (const wchar_t* alias : {L"Weather.", L"Weather..", L"Weather ", L"Weather. ."}) {
    const Bstr name(alias);
    EXPECT_EQ(manager->LockChannel(name.get(), &number), S_OK);
    EXPECT_EQ(number, 0) << Text(name).c_str();
    // The number is 0 here, and unlocking it is harmless, so a caller may unlock without checking
    // first.
    EXPECT_EQ(manager->UnlockChannel(number), S_OK);
  }
  // If an alias had quietly taken the lock on the shared folder, this call would answer 0.
  EXPECT_EQ(manager->LockChannel(kWeather.get(), &number), S_OK);
  EXPECT_NE(number, 0) << "Weather's lock is still free";
}

TEST_F(DirectoryLocksTest, LocksGoWithTheManager) {
  UpdateDir("Weather");
  const Bstr folder = BstrFromAnsi(LocalDownloadBase() + "Weather\\");
  long number = 0;
  {
    // The lock is deliberately not released by number. The end of this scope drops the last
    // reference to the manager, and that alone must free the folder for another manager.
    ComPtr<IServiceManager2> manager = Initialized();
    ASSERT_EQ(manager->LockDirectory(folder.get(), &number), S_OK);
  }
  ComPtr<IServiceManager2> other = Initialized();
  EXPECT_EQ(other->LockDirectory(folder.get(), &number), S_OK);
}

TEST_F(DirectoryLocksTest, NewDataIsTheMarkersTimeOrEmpty) {
  ComPtr<IServiceManager2> manager = Initialized();
  Bstr date;
  EXPECT_EQ(manager->NewData(kWeather.get(), date.put()), S_OK);
  // Without a marker the answer is an empty string and not a null one.
  EXPECT_FALSE(date.null());
  EXPECT_EQ(Text(date), L"");

  const long long time = WriteMarker("Weather", ".NewData");
  ASSERT_GT(time, 0);
  EXPECT_EQ(manager->NewData(kWeather.get(), date.put()), S_OK);
  // The fake store writes a time as "T" and its number, so the text shows that the marker's own
  // time was used.
  EXPECT_EQ(Text(date), L"T" + std::to_wstring(time));
}

TEST_F(DirectoryLocksTest, LastUpdateIsTheMarkerUnlessItMeansNever) {
  ComPtr<IServiceManager2> manager = Initialized();
  Bstr date;
  EXPECT_EQ(manager->GetLastUpdate(kWeather.get(), date.put()), S_OK);
  EXPECT_EQ(Text(date), L"");
  // Without a marker file the stored value is the answer; once the marker exists below, it takes
  // precedence.
  store_.sections["Weather"]["LastUpdate"] = "2024_01_02_03_04_05";
  EXPECT_EQ(manager->GetLastUpdate(kWeather.get(), date.put()), S_OK);
  EXPECT_EQ(Text(date), L"2024_01_02_03_04_05");

  const long long time = WriteMarker("Weather", ".LastUpdate");
  EXPECT_EQ(manager->GetLastUpdate(kWeather.get(), date.put()), S_OK);
  EXPECT_EQ(Text(date), L"T" + std::to_wstring(time));
  // Both texts stand for no update, in full and shortened. The answer is then empty and does not
  // fall back to the 2024 date that is still stored.
  for (const char* never : {"2000_01_01_01_01_01", "2000_01"}) {
    store_.timeTexts[time] = never;
    EXPECT_EQ(manager->GetLastUpdate(kWeather.get(), date.put()), S_OK);
    EXPECT_EQ(Text(date), L"") << never;
  }
}

// New data that differs from the last install is pending at once, and the install info object is
// not asked. Without new data, or when it is already installed, the object decides, and any
// nonzero answer such as 5 becomes -1.
TEST_F(DirectoryLocksTest, InstallPendingComparesNewDataWithTheLastInstall) {
  struct Case {
    const char* name;
    bool marker;
    std::optional<std::string> lastInstall;  // "=" for the new data's own text
    int failure;
    long objectPending;
    long expected;
    // Tells whether the object should have been consulted, which the result alone cannot show.
    bool objectAsked;
  };
  const Case cases[] = {
      {"no new data", false, "x", 0, 0, 0, true},
      {"no new data, object pending", false, "x", 0, 1, -1, true},
      {"never installed", true, std::nullopt, 0, 1, -1, false},
      {"empty last install", true, "", 0, 0, -1, false},
      {"other data installed", true, "2001", 0, 0, -1, false},
      {"this data installed", true, "=", 0, 0, 0, true},
      {"this data installed, object pending", true, "=", 0, 5, -1, true},
      {"unreadable store", true, "x", 2, 0, 0, true},
  };
  ComPtr<IServiceManager2> manager = Initialized();
  long long time = 0;
  for (const Case& c : cases) {
    const std::string folder = UpdateDir("Weather");
    ::DeleteFileA((folder + ".NewData").c_str());
    // The marker's time is kept for the "=" case, where the last install must equal the text that
    // the store gives for this very marker.
    if (c.marker) time = WriteMarker("Weather", ".NewData");
    store_.sections["Weather"].clear();
    store_.failing.clear();
    if (c.lastInstall) {
      store_.sections["Weather"]["LastInstall"] =
          *c.lastInstall == "=" ? "T" + std::to_string(time) : *c.lastInstall;
    }
    // A failed read differs from a missing value. A missing last install means pending, whereas an
    // unreadable one leaves the decision to the object.
    if (c.failure) store_.failing["Weather"] = c.failure;
    installInfo_.asked.clear();
    installInfo_.pending = c.objectPending;
    long pending = 7;
    EXPECT_EQ(manager->InstallPending(kWeather.get(), &pending), S_OK) << c.name;
    EXPECT_EQ(pending, c.expected) << c.name;
    EXPECT_EQ(!installInfo_.asked.empty(), c.objectAsked) << c.name;
  }
}

TEST_F(DirectoryLocksTest, InstallInfoIsLookedUpByTheChannelsProgId) {
  ComPtr<IServiceManager2> manager = Initialized();
  long pending = 7;
  EXPECT_EQ(manager->InstallPending(kWeather.get(), &pending), S_OK);
  ASSERT_EQ(installInfo_.asked.size(), 1u);
  // The channel name appears twice in the ProgID, which is why the length limit tested below
  // counts it twice.
  EXPECT_EQ(installInfo_.asked[0], "RLDInstallInfoWeather.RLDInstallPendingWeather.1");

  // A failing object or none at all: nothing pending.
  installInfo_.pending = 1;
  installInfo_.answer = E_FAIL;
  EXPECT_EQ(manager->InstallPending(kWeather.get(), &pending), S_OK);
  EXPECT_EQ(pending, 0);
  installInfo_.found = false;
  EXPECT_EQ(manager->InstallPending(kWeather.get(), &pending), S_OK);
  EXPECT_EQ(pending, 0);

  // Twice the name and the fixed parts must fit 260 characters.
  installInfo_.asked.clear();
  // A name of 110 characters is still looked up, and one of 111 is not, though both calls succeed.
  // The single entry in the log is the first name's; it is noted even though found is false by
  // now.
  const Bstr longest = BstrFromAnsi(std::string(110, 'w'));
  const Bstr tooLong = BstrFromAnsi(std::string(111, 'w'));
  EXPECT_EQ(manager->InstallPending(longest.get(), &pending), S_OK);
  EXPECT_EQ(manager->InstallPending(tooLong.get(), &pending), S_OK);
  EXPECT_EQ(installInfo_.asked.size(), 1u);
}

}  // namespace
}  // namespace rlu::test
