/*
 * Tests how VerFlavorPaths builds download and update folders from a data path in the registry and
 * the answers of a fake channel store. SetUp writes the registry key, runs Init and forgets the
 * store's queries so far; a test then sets the fake's answers, calls the path getters and, where
 * it matters, looks at how the store was asked. The getters return pointers into buffers that the
 * next call of the same getter overwrites, so results are mostly copied through Text() at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "FakeChannelStore.h"
#include "ScratchRegistry.h"
#include "com/Handles.h"
#include "paths/VerFlavorPaths.h"

namespace rlu {
namespace {

using test::FakeChannelStore;
using test::ProductKeyPath;
using test::ScratchKey;
using test::UniqueFlavor;

// Both lie under the data path C:\App\; the 13 in the local base is the version passed to Init.
constexpr char kChannelFile[] = "C:\\App\\Components\\RLUpdate\\RLChan.dat";
constexpr char kLocalBase[] = "C:\\App\\Components\\DownloadRL13\\";

// Makes a refused path a readable mismatch, since building a std::string from null is undefined.
std::string Text(const char* text) { return text ? text : "(null)"; }

// A product of version 13 whose data path is C:\App\.
class DownloadDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key and its Path must exist before Init, which reads them. Path names a program, so the
    // data path is its folder, C:\App\.
    key_ = std::make_unique<ScratchKey>(HKEY_LOCAL_MACHINE, ProductKeyPath(13, flavor_));
    key_->SetString("Path", "C:\\App\\prog.exe");
    paths_.Init(13, flavor_.c_str(), "C:\\App");
    // Stops the test here if Init found no data path, because the local folders would then be
    // missing for a reason the test isn't about.
    ASSERT_STREQ(paths_.GetChannelFile(), kChannelFile);
    store_.queries.clear();
  }

  const std::string flavor_ = UniqueFlavor();
  std::unique_ptr<ScratchKey> key_;
  // Declared before `paths_`, which uses it for its whole life and calls clean() on it when
  // destroyed; members are destroyed in reverse order.
  FakeChannelStore store_;
  VerFlavorPaths paths_{store_};
};

TEST_F(DownloadDirTest, ASharedFolderOfTheChannelStoreIsTheDownloadBase) {
  store_.sharedAnswer = 1;
  store_.sharedFolder = "D:\\Shared";
  EXPECT_EQ(Text(paths_.GetSharedDownloadBaseDir()), "D:\\Shared\\");
  EXPECT_EQ(Text(paths_.GetDownloadBaseDir()), "D:\\Shared\\");
  EXPECT_EQ(Text(paths_.GetChannelDownloadDir("Payroll")), "D:\\Shared\\Payroll\\");
  // The local variant stays under the local base even while a shared folder is in force.
  EXPECT_EQ(Text(paths_.GetLocalChannelDownloadDir("Payroll")),
            std::string(kLocalBase) + "Payroll\\");

  // Without this check the loop would pass when the store was never asked.
  ASSERT_FALSE(store_.queries.empty());
  for (const FakeChannelStore::SharedQuery& query : store_.queries) {
    EXPECT_EQ(query.file, kChannelFile);
    EXPECT_FALSE(query.withChannel);
    EXPECT_TRUE(query.withBuffer);
    EXPECT_EQ(query.size, 260u);
  }
}

TEST_F(DownloadDirTest, WithoutAUsableSharedFolderTheLocalBaseIsUsed) {
  // Only the answer 1 together with a usable folder counts as shared. The long folder has 3 + 256
  // = 259 characters: it fits the 260-byte buffer with its NUL, but a closing backslash would not.
  // A row that leaves out `fill` gets 0, which switches the fake back to writing `folder`.
  struct Case {
    const char* what;
    int answer;
    std::string folder;
    char fill = 0;
  } cases[] = {
      {"not shared", 0, "D:\\Shared"},
      {"answer 2", 2, "D:\\Shared"},
      {"store failed", -1, "D:\\Shared"},
      {"shared to an empty folder", 1, ""},
      {"folder without room for its backslash", 1, "D:\\" + std::string(256, 's')},
      {"folder without NUL", 1, "", 's'},
  };
  for (const Case& c : cases) {
    store_.sharedAnswer = c.answer;
    store_.sharedFolder = c.folder;
    store_.fillWithoutNul = c.fill;
    EXPECT_EQ(paths_.GetSharedDownloadBaseDir(), nullptr) << c.what;
    EXPECT_EQ(Text(paths_.GetDownloadBaseDir()), kLocalBase) << c.what;
    EXPECT_EQ(Text(paths_.GetChannelDownloadDir("Payroll")), std::string(kLocalBase) + "Payroll\\")
        << c.what;
  }
}

TEST_F(DownloadDirTest, TheChannelsOwnSettingPicksTheBaseOfItsUpdateFolder) {
  store_.sharedAnswer = 1;
  // This folder already ends in a backslash, and the expected path shows that no second one is
  // added.
  store_.sharedFolder = "D:\\Shared\\";
  // The fake answers a question about a channel from this set and ignores `sharedAnswer`, so the
  // channel's own setting and the store's folder can be varied apart.
  store_.sharedChannels = {"Payroll"};
  EXPECT_EQ(Text(paths_.GetChannelUpdateDir("Payroll")), "D:\\Shared\\Payroll\\.update\\");
  EXPECT_EQ(Text(paths_.GetChannelUpdateDir("Tax")), std::string(kLocalBase) + "Tax\\.update\\");

  // The channel's question names the channel and asks for no folder.
  ASSERT_FALSE(store_.queries.empty());
  // The front entry belongs to the first call, for Payroll; the question about the folder comes
  // after it.
  const FakeChannelStore::SharedQuery& first = store_.queries.front();
  EXPECT_EQ(first.file, kChannelFile);
  EXPECT_TRUE(first.withChannel);
  EXPECT_EQ(first.channel, "Payroll");
  EXPECT_FALSE(first.withBuffer);
  EXPECT_EQ(first.size, 0u);

  // A shared channel in a store without a shared folder still lands in the local base.
  store_.sharedAnswer = 0;
  EXPECT_EQ(Text(paths_.GetChannelUpdateDir("Payroll")),
            std::string(kLocalBase) + "Payroll\\.update\\");
}

TEST_F(DownloadDirTest, OnlyAPlainNameGetsAChannelFolder) {
  store_.sharedAnswer = 1;
  store_.sharedFolder = "D:\\Shared";
  // Two bad names are marked as shared, so only a check made before the store is asked keeps them
  // out of the shared folder.
  store_.sharedChannels = {"..", "a\\b"};
  // Windows drops a trailing dot or space and opens device names in every folder, so each of
  // these would reach another folder, a device, or none.
  for (const char* name : {"",
                           "..",
                           ".",
                           "...",
                           "a\\b",
                           "\\",
                           "a/b",
                           "..\\..\\Windows",
                           "C:x",
                           "C:\\x",
                           "\\\\server\\share",
                           "Weather.",
                           "Weather..",
                           "Weather ",
                           "CON",
                           "nul",
                           "Aux.txt",
                           "prn.tar.gz",
                           "CON .log",
                           "COM1",
                           "lpt9.log",
                           "W*",
                           "W?ather",
                           "a<b",
                           "a>b",
                           "a|b",
                           "a\"b",
                           "Weather\r\nEvil",
                           "Tab\there",
                           "\x7f-ok-but-\x01"}) {
    EXPECT_EQ(paths_.GetChannelDownloadDir(name), nullptr) << name;
    EXPECT_EQ(paths_.GetLocalChannelDownloadDir(name), nullptr) << name;
    EXPECT_EQ(paths_.GetChannelUpdateDir(name), nullptr) << name;
  }
  EXPECT_EQ(paths_.GetChannelDownloadDir(nullptr), nullptr);
  EXPECT_EQ(paths_.GetLocalChannelDownloadDir(nullptr), nullptr);
  EXPECT_EQ(paths_.GetChannelUpdateDir(nullptr), nullptr);
  // A refused name never reaches the store as a channel; questions about the shared folder itself
  // are still allowed.
  for (const FakeChannelStore::SharedQuery& query : store_.queries) {
    EXPECT_FALSE(query.withChannel) << "asked about " << query.channel;
  }

  // Names close to the refused ones that must still work: device numbers run from 1 to 9, so COM0
  // and COM10 are plain names, as are longer words that begin like a device and bytes above 0x7F.
  for (const char* name : {".hidden", "Tarn0", "Pay roll", "a.b", "COM0", "COM10", "LPT", "CONSOLE",
                           "Nullity", "\xe9t\xe9"}) {
    EXPECT_EQ(Text(paths_.GetChannelDownloadDir(name)), std::string("D:\\Shared\\") + name + "\\");
    EXPECT_EQ(Text(paths_.GetLocalChannelDownloadDir(name)), std::string(kLocalBase) + name + "\\");
    EXPECT_EQ(Text(paths_.GetChannelUpdateDir(name)),
              std::string(kLocalBase) + name + "\\.update\\");
  }
}

TEST_F(DownloadDirTest, AChannelFolderThatWouldNotFitIsRefused) {
  // Paths hold at most 259 characters plus a NUL. The local base has 31, so the longest name is
  // 259 - 31 - 1 = 227 for the download folder and 259 - 31 - 9 = 219 for the update folder.
  const std::size_t base = std::string(kLocalBase).size();
  // The local channel folder adds the name and one backslash, the update folder "\.update\".
  const std::string longestDownload(259 - base - 1, 'c');
  const std::string longestUpdate(259 - base - 9, 'u');

  const char* download = paths_.GetLocalChannelDownloadDir(longestDownload.c_str());
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(std::string(download).size(), 259u);
  EXPECT_EQ(paths_.GetLocalChannelDownloadDir((longestDownload + "c").c_str()), nullptr);
  // With the fake's default answer 0 nothing is shared, so this getter uses the local base and
  // meets the same limit.
  EXPECT_EQ(paths_.GetChannelDownloadDir((longestDownload + "c").c_str()), nullptr);

  const char* update = paths_.GetChannelUpdateDir(longestUpdate.c_str());
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(std::string(update).size(), 259u);
  EXPECT_EQ(paths_.GetChannelUpdateDir((longestUpdate + "u").c_str()), nullptr);
}

TEST_F(DownloadDirTest, EachOperationKeepsItsOwnResult) {
  store_.sharedAnswer = 1;
  store_.sharedFolder = "D:\\Shared";
  struct Result {
    const char* what;
    const char* pointer;
    std::string text;
  };
  // The getters run in the order listed and the texts are compared only afterwards, so a getter
  // that wrote into another's buffer would show up as a changed text.
  Result results[] = {
      {"channel download", paths_.GetChannelDownloadDir("A"), "D:\\Shared\\A\\"},
      {"local channel download", paths_.GetLocalChannelDownloadDir("B"),
       std::string(kLocalBase) + "B\\"},
      {"channel update", paths_.GetChannelUpdateDir("C"), std::string(kLocalBase) + "C\\.update\\"},
      {"local base", paths_.GetLocalDownloadBaseDir(), kLocalBase},
      {"shared base", paths_.GetSharedDownloadBaseDir(), "D:\\Shared\\"},
      {"download base", paths_.GetDownloadBaseDir(), "D:\\Shared\\"},
      {"channel file", paths_.GetChannelFile(), kChannelFile},
      {"update components", paths_.GetUpdateComponentDir(), "C:\\App\\Components\\RLUpdate\\"},
      {"components", paths_.GetComponentsDir(), "C:\\App\\Components\\"},
      {"application", paths_.GetAppPath(), "C:\\App\\"},
  };
  // The channel download folder again, with other channels: only its own buffer changes.
  paths_.GetChannelDownloadDir("Other");
  const char* again = paths_.GetChannelDownloadDir("Z");

  EXPECT_EQ(again, results[0].pointer);
  EXPECT_EQ(Text(again), "D:\\Shared\\Z\\");
  // Starts at 1 because the two calls above have replaced the text behind results[0]; its pointer
  // is still compared with the others.
  for (std::size_t i = 1; i < std::size(results); ++i) {
    EXPECT_EQ(Text(results[i].pointer), results[i].text) << results[i].what;
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_NE(results[i].pointer, results[j].pointer) << results[i].what << results[j].what;
    }
  }
}

TEST_F(DownloadDirTest, AnOperationHoldsTheLockUntilItIsDone) {
  store_.sharedAnswer = 1;
  store_.sharedFolder = "D:\\Shared";
  // Manual-reset, so once set it stays set and the first wait can't use up the signal that the
  // second one needs.
  UniqueHandle done(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(done.valid());
  std::thread other;
  // If the callback never runs, this value remains and the WAIT_TIMEOUT check fails.
  DWORD whileHeld = WAIT_FAILED;
  store_.duringQuery = [&] {
    // One operation may ask the store more than once, and assigning to a std::thread that is still
    // joinable ends the program.
    if (other.joinable()) return;
    other = std::thread([&] {
      paths_.GetAppPath();
      ::SetEvent(done.get());
    });
    // Runs inside the getter, on the thread that holds the lock. The other thread's GetAppPath()
    // has to wait for that lock, so the event is still unset after 100 ms.
    whileHeld = ::WaitForSingleObject(done.get(), 100);
  };
  // Takes the lock, and takes it again inside for the shared folder.
  EXPECT_NE(paths_.GetDownloadBaseDir(), nullptr);
  store_.duringQuery = nullptr;
  EXPECT_EQ(whileHeld, static_cast<DWORD>(WAIT_TIMEOUT));
  // The getter has returned and given up the lock, so the other thread can now finish. The checks
  // since it started are EXPECTs: an early return would destroy a joinable thread and skip the
  // join.
  EXPECT_EQ(::WaitForSingleObject(done.get(), 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  other.join();
}

}  // namespace
}  // namespace rlu
