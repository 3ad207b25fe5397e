// IsInstallPendingForCommonFiles: counting the host instances, the pending updater installation
// (host version, marker file, updater version), closing the hidden instances and the message; the
// location of the updater library and the real message box.
#include <gtest/gtest.h>

#include <future>

#include "MessageBoxAnswerer.h"
#include "ServiceManagerFixture.h"
#include "paths/VerFlavorPaths.h"
#include "servicemanager/bindings/UpdaterLibrary.h"
#include "servicemanager/internet/UserMessage.h"

namespace rlu::test {
namespace {

// Drives IsInstallPendingForCommonFiles against faked host windows, file versions, updater library
// and user message. SetUp builds a state in which an updater installation is pending, and the
// tests vary it from there. The call counts the instances, checks marker and host version, closes
// hidden instances, counts again and tells the user if more than one is left; the fakes' records
// show how far it got. A pending of -1 means the user need not act, 0 that the message was shown.
// Two further tests cover the updater library's location and the real message box.
constexpr UINT kAskVersion = 0x4A1;
// 0x400 + 190, the message on which FakeHost ends an instance; 0x4A1 is 0x400 + 161, which it
// answers with the instance's version.
constexpr UINT kAskToClose = 0x4BE;
constexpr char kChannel[] = "Payroll";
constexpr char kMessage[] =
    "A critical Ravenledge update is waiting for installation.To install, close all the running "
    "instances of Ravenledge and restart the one you are using currently.";
const std::vector<UINT> kClosed = {kAskVersion, kAskToClose};

class HostInstancesTest : public ServiceManagerFixture {
 protected:
  void SetUp() override {
    ServiceManagerFixture::SetUp();
    // The channel file must exist beforehand: the fake store writes no file, and InitializeVFP
    // fails with E_FAIL while it is missing.
    ASSERT_TRUE(WriteFileText(ChannelFile(), ""));
    manager_ = Create();
    ASSERT_TRUE(manager_);
    // The application folder is the test's own, so that its host executable can exist.
    const Bstr flavor = BstrFromAnsi(flavor_);
    const Bstr app = BstrFromAnsi(app_.path());
    ASSERT_EQ(manager_->InitializeVFP(kVersion, flavor.get(), app.get()), S_OK);
    // Evaluated at each count, so the second count already sees the instances that ended in
    // between.
    updater_.instances = [&] { return host_.Running(); };
    updater_.path = "C:\\Common\\TarnUpdate.dll";
    // The thousands of the third part stand for the letter and the rest for the release: 2007 here
    // and 3007 for the host both leave 7, so with major 21 on both sides they agree.
    versions_.versions[updater_.path] = {21, 2007};
    SetHost("rlw.exe", 21, 3007);
    WriteTarget(kChannel);
  }
  void TearDown() override { manager_ = nullptr; }

  void SetHost(const char* name, long major, long third) {
    ASSERT_TRUE(WriteFileText(app_.file(name), "MZ"));
    versions_.versions[app_.file(name)] = {major, third};
  }
  // The updater's marker in the channel's update folder.
  void WriteTarget(const char* channel) {
    VerFlavorPaths paths(store_);
    paths.Init(kVersion, flavor_.c_str(), app_.path().c_str());
    // CreateDirectoryA makes one level at a time, so base, parent and update folder come in that
    // order. sizeof counts the terminating null, 9 in all, so the + 1 cuts exactly the 8
    // characters of the suffix. The unchecked calls may find their folder present; a missing level
    // shows up at the asserted one below.
    std::string folder = paths.GetChannelUpdateDir(channel);
    ::CreateDirectoryA(LocalDownloadBase().c_str(), nullptr);
    ::CreateDirectoryA(folder.substr(0, folder.size() - sizeof(".update\\") + 1).c_str(), nullptr);
    ::CreateDirectoryA(folder.c_str(), nullptr);
    folder += ".target\\";
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    // Longer than the first buffer: the read grows it and still decides nothing.
    ASSERT_TRUE(WriteFileText(folder + "Tarn.ini",
                              "[TarnApplicability]\r\nB7=" + std::string(1500, 'x') + "\r\n"));
  }
  // The caller's own window, and one more instance the user sees.
  void AddVisibleInstances(int count) {
    for (int i = 0; i < count; ++i)
      host_.Add({.title = "Ravenledge " + std::to_string(i), .visible = true});
  }

  // Presets a value that is neither -1 nor 0, so a call that leaves the result unwritten cannot
  // pass.
  HRESULT Ask(const char* channel, long* pending) {
    const Bstr name = channel ? BstrFromAnsi(channel) : Bstr();
    *pending = 12345;
    return manager_->IsInstallPendingForCommonFiles(name.get(), pending);
  }

  TempDir app_;
  ComPtr<IServiceManager2> manager_;
};

// In the first round the count is 1. In the second, three instances run, but the fake without a
// counting function answers 1, as for a missing library. Both rounds must end before a version is
// read or a message sent.
TEST_F(HostInstancesTest, OneInstanceOrNoUpdaterLibraryLooksNoFurther) {
  // The only instance, even though hidden; then more instances, but no library to count them.
  host_.Add({.title = "Books@@"});
  for (const bool library : {true, false}) {
    if (!library) {
      AddVisibleInstances(2);
      updater_.instances = nullptr;
    }
    long pending = 0;
    EXPECT_EQ(Ask(kChannel, &pending), S_OK) << library;
    EXPECT_EQ(pending, -1) << library;
  }
  EXPECT_TRUE(versions_.asked.empty());
  EXPECT_TRUE(host_.list[0].received.empty());
  EXPECT_TRUE(message_.shown.empty());
  EXPECT_EQ(manager_->IsInstallPendingForCommonFiles(Bstr(L"Payroll").get(), nullptr), E_POINTER);
}

// Three instances run at the first count and one at the second, so nobody is left to tell.
TEST_F(HostInstancesTest, HiddenInstancesThatEndLeaveTheUserAlone) {
  AddVisibleInstances(1);
  host_.Add({.title = "Books@@"});
  host_.Add({.title = "Payroll@@"});
  long pending = 0;
  EXPECT_EQ(Ask(kChannel, &pending), S_OK);
  EXPECT_EQ(pending, -1);
  EXPECT_TRUE(host_.list[0].received.empty());
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(host_.list[i].received, kClosed) << i;
    EXPECT_EQ(host_.list[i].waits, std::vector<DWORD>{kHostCloseWaitMs}) << i;
    EXPECT_FALSE(host_.list[i].terminated) << i;
  }
  EXPECT_EQ(updater_.counted, 2);
  EXPECT_TRUE(message_.shown.empty());
}

// The host stays at 21 and 3007. Major 20 fails although the third part is equal, and 3008 fails
// because 8 is not 7. Without an updater file nothing is compared, so the 0 against 21 does no
// harm. A mismatch changes the return value, but not the message or pending.
TEST_F(HostInstancesTest, AnotherVisibleInstanceGetsTheUserToldWhateverTheVersions) {
  struct Case {
    const char* name;
    std::string updaterPath;
    long major, third;
    HRESULT expected;
  };
  const Case cases[] = {
      {"same release, other letter", "C:\\Common\\TarnUpdate.dll", 21, 2007, S_OK},
      {"other major", "C:\\Common\\TarnUpdate.dll", 20, 3007, E_FAIL},
      {"other release", "C:\\Common\\TarnUpdate.dll", 21, 3008, E_FAIL},
      {"unreadable updater", "C:\\Common\\TarnUpdate.dll", -1, -1, E_FAIL},
      {"no updater file", "", 0, 0, S_OK},
  };
  AddVisibleInstances(2);
  host_.Add({.title = "Books@@"});
  for (const Case& c : cases) {
    message_.shown.clear();
    updater_.path = c.updaterPath;
    versions_.versions[updater_.path] = {c.major, c.third};
    long pending = 0;
    EXPECT_EQ(Ask(kChannel, &pending), c.expected) << c.name;
    EXPECT_EQ(pending, 0) << c.name;
    EXPECT_EQ(message_.shown, std::vector<std::string>{kMessage}) << c.name;
  }
  // Five calls, yet one pair of messages: the instance ended in the first call and is no longer
  // among the top-level windows.
  EXPECT_EQ(host_.list[2].received, kClosed);
}

// The first three cases keep a valid host and the last three the marked channel, so one condition
// fails at a time. The untouched hidden instance shows that these checks come before any closing.
TEST_F(HostInstancesTest, NothingIsPendingWithoutAReleaseHostOrAMarker) {
  struct Case {
    const char* name;
    const char* channel;
    long hostThird;
  };
  const Case cases[] = {
      {"no marker for the channel", "Other", 3007},
      {"null channel", nullptr, 3007},
      {"channel not one path component", "..\\Payroll", 3007},
      {"host release of no letter", kChannel, 5007},
      {"host below any letter", kChannel, 999},
      {"host without version", kChannel, -1},
  };
  AddVisibleInstances(2);
  host_.Add({.title = "Books@@"});
  for (const Case& c : cases) {
    SetHost("rlw.exe", 21, c.hostThird);
    long pending = 0;
    EXPECT_EQ(Ask(c.channel, &pending), S_OK) << c.name;
    EXPECT_EQ(pending, -1) << c.name;
  }
  EXPECT_TRUE(host_.list[2].received.empty());
  EXPECT_TRUE(message_.shown.empty());
}

// Both files exist in the first round. In the second, the fake still knows a version for rlw.exe,
// so it is the file's absence that decides.
TEST_F(HostInstancesTest, TheHostIsRlwElseRlw32) {
  AddVisibleInstances(2);
  for (const bool withRlw : {true, false}) {
    if (!withRlw) {
      ASSERT_TRUE(::DeleteFileA(app_.file("rlw.exe").c_str()));
    }
    SetHost("rlw32.exe", 21, 1007);
    versions_.asked.clear();
    long pending = 0;
    // rlw.exe of B7 agrees with the updater; rlw32.exe of P7 too, so either way S_OK and told.
    EXPECT_EQ(Ask(kChannel, &pending), S_OK) << withRlw;
    EXPECT_EQ(pending, 0) << withRlw;
    ASSERT_FALSE(versions_.asked.empty());
    EXPECT_EQ(versions_.asked[0], app_.file(withRlw ? "rlw.exe" : "rlw32.exe"));
  }
}

// An instance is closed if it is hidden, has exactly the class KestrelFrame, has text before the
// @@ in its title and belongs to another process. Each window from index 3 on breaks one of these
// conditions.
TEST_F(HostInstancesTest, OnlyHiddenInstancesOfOtherProcessesAreClosedAndTheStubbornTerminated) {
  AddVisibleInstances(1);
  host_.Add({.title = "Stubborn@@", .endsWhenAsked = false});
  host_.Add({.title = "Guarded@@", .opens = false});
  host_.Add({.title = "Seen@@", .visible = true});
  host_.Add({.title = "@@"});
  host_.Add({.title = "Books"});
  host_.Add({.title = "Books@@", .className = "KestrelFrameX"});
  host_.Add({.title = "Books@@", .className = "kestrelframe"});
  host_.Add({.title = "Mine@@", .processId = ::GetCurrentProcessId()});
  long pending = 0;
  EXPECT_EQ(Ask(kChannel, &pending), S_OK);

  // Taken after the last Add, since a growing vector would invalidate the reference.
  const FakeInstance& stubborn = host_.list[1];
  EXPECT_EQ(stubborn.received, kClosed);
  EXPECT_EQ(stubborn.waits, (std::vector<DWORD>{kHostCloseWaitMs, kHostTerminateWaitMs}));
  EXPECT_TRUE(stubborn.terminated);
  // Asked to close although its process cannot be opened, and not waited for.
  const FakeInstance& guarded = host_.list[2];
  EXPECT_EQ(guarded.received, kClosed);
  EXPECT_TRUE(guarded.waits.empty());
  EXPECT_FALSE(guarded.terminated);
  for (std::size_t i = 3; i < host_.list.size(); ++i) {
    EXPECT_TRUE(host_.list[i].received.empty()) << host_.list[i].title;
  }
  // Still running: the guarded one and the windows left alone besides the caller's.
  EXPECT_EQ(pending, 0);
  // Five windows of the class still count: the caller's, Seen@@, @@, Books and Mine@@.
  EXPECT_EQ(message_.shown.size(), 1u);
}

TEST(TarnUpdateLocationTest, TheFirstFolderWithTheLibraryWins) {
  TempDir common, common32;
  const std::string relative = "Brenik\\Ravenledge\\RLUpdate\\";
  auto makeFolders = [&](const TempDir& base) {
    std::string folder = base.path();
    for (const char* part : {"Brenik\\", "Ravenledge\\", "RLUpdate\\"}) {
      folder += part;
      ::CreateDirectoryA(folder.c_str(), nullptr);
    }
    return folder;
  };
  const std::string first = makeFolders(common) + "TarnUpdate.dll";
  const std::string second = makeFolders(common32) + "TarnUpdate.dll";
  // Without a trailing backslash, as the folder lookup answers.
  const std::vector<std::string> folders = {common.path().substr(0, common.path().size() - 1),
                                            common32.path()};

  EXPECT_EQ(FindTarnUpdateDll(folders), "");
  ASSERT_TRUE(::CreateDirectoryA(first.c_str(), nullptr));  // a folder of that name is no library
  ASSERT_TRUE(WriteFileText(second, "MZ"));
  EXPECT_EQ(FindTarnUpdateDll(folders), second);
  EXPECT_EQ(FindTarnUpdateDll({"", common32.path()}), second);
  // With a real file in place of the folder, the first location wins although the second still has
  // its library.
  ASSERT_TRUE(::RemoveDirectoryA(first.c_str()));
  ASSERT_TRUE(WriteFileText(first, "MZ"));
  EXPECT_EQ(FindTarnUpdateDll(folders), common.path() + relative + "TarnUpdate.dll");
}

// The box blocks its thread until it is answered, so a second thread has to press OK. The async
// policy matters: a deferred task would not start before get(), which is reached only after Show
// returns.
TEST(UserMessageTest, ShowsTheTextUnderTheCaptionWithOnlyOk) {
  std::future<SeenMessageBox> answerer =
      std::async(std::launch::async, AnswerMessageBox, ::GetCurrentThreadId(), IDOK);
  MessageBoxUserMessage().Show(kMessage);
  const SeenMessageBox seen = answerer.get();
  DropLeftoverQuit();
  ASSERT_TRUE(seen.found && seen.closed);
  EXPECT_EQ(seen.caption, "Update Ravenledge");
  EXPECT_EQ(seen.text, kMessage);
  EXPECT_TRUE(seen.ok);
  EXPECT_FALSE(seen.yes);
}

}  // namespace
}  // namespace rlu::test
