// IsInstallPendingForCommonFiles through the registered service manager: the installed updater
// library counts real host processes, the hidden ones are asked to close (and terminated when
// they do not), and the user is told, in a real message box, to close the others.
#include <gtest/gtest.h>
#include <objbase.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostProgram.h"
#include "InstalledUpdaterLibrary.h"
#include "MessageBoxAnswerer.h"
#include "ProductInstallation.h"
#include "RLUServiceMgr_h.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"

namespace rlu::test {
namespace {

using rlw::test::HostInstance;
using rlw::test::HostSettings;
using rlw::test::UniqueTitle;

constexpr long kVersion = 20;
constexpr char kChannel[] = "RLPayroll";
constexpr char kAskedToClose[] = "0x4A1\n0x4BE\n";
constexpr char kTellsToClose[] =
    "A critical Ravenledge update is waiting for installation.To install, close all the running "
    "instances of Ravenledge and restart the one you are using currently.";

// Every message box the asking thread shows while it is watched, each answered with OK. A call
// still running at the deadline gets WM_QUIT, which ends any modal loop it may be in (a box the
// watch could not find), so the asking thread never waits longer than this.
class BoxWatch {
 public:
  explicit BoxWatch(DWORD thread)
      : worker_([this, thread] {
          const ULONGLONG deadline = ::GetTickCount64() + 30000;
          while (!stop_) {
            if (::GetTickCount64() >= deadline) {
              timedOut_ = true;
              ::PostThreadMessageA(thread, WM_QUIT, 0, 0);
              return;
            }
            if (HWND box = message_box_detail::FindBoxOf(thread)) {
              char caption[256] = {};
              ::GetWindowTextA(box, caption, sizeof(caption));
              seen_.push_back(
                  {caption, message_box_detail::BoxText(box), ::GetDlgItem(box, IDOK) != nullptr});
              ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
              while (!stop_ && ::IsWindow(box)) ::Sleep(10);
            }
            ::Sleep(10);
          }
        }) {}
  struct Seen {
    std::string caption;
    std::string text;
    bool ok;
  };
  // Stops watching; what was seen.
  std::vector<Seen> Stop() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    if (timedOut_) {
      ADD_FAILURE() << "the call was still running after 30 s";
      DropLeftoverQuit();
    }
    return seen_;
  }
  ~BoxWatch() { Stop(); }

 private:
  std::atomic<bool> stop_{false};
  bool timedOut_ = false;
  std::vector<Seen> seen_;
  std::thread worker_;
};

struct Answer {
  HRESULT result = E_UNEXPECTED;
  long pending = 12345;
  std::vector<BoxWatch::Seen> boxes;
};

class CommonFilesInstallTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(apartment_.result(), S_OK);
    UseHostExecutable(rlw::test::HostPath(), "rlw.exe");
  }

  // The application folder's host executable, a copy of `program`.
  void UseHostExecutable(const std::string& program, const char* name) {
    ::DeleteFileA(app_.file("rlw.exe").c_str());
    ::DeleteFileA(app_.file("rlw32.exe").c_str());
    ASSERT_TRUE(::CopyFileA(program.c_str(), app_.file(name).c_str(), FALSE)) << program;
  }
  // The updater's marker in the channel's update folder.
  void WriteMarker(const ComPtr<IServiceManager2>& manager) {
    Bstr download;
    ASSERT_EQ(manager->ChannelDownloadDir(BstrFromAnsi(kChannel).get(), download.put()), S_OK);
    std::string folder = AnsiFromBstr(download.get()).str();
    for (const char* part : {"", ".update\\", ".target\\"}) {
      folder += part;
      ASSERT_EQ(::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr) == ERROR_SUCCESS ||
                    ::GetLastError() == ERROR_ALREADY_EXISTS,
                true)
          << folder;
    }
    ASSERT_TRUE(WriteFileText(folder + "Tarn.ini", "[TarnApplicability]\r\nB7=1\r\n"));
  }

  ComPtr<IServiceManager2> Manager() {
    ComPtr<IServiceManager2> manager;
    EXPECT_EQ(::CoCreateInstance(CLSID_CServiceManager, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IServiceManager2, manager.put_void()),
              S_OK);
    if (manager) {
      EXPECT_EQ(manager->InitializeVFP(kVersion, BstrFromAnsi(product_.flavor()).get(),
                                       BstrFromAnsi(app_.path()).get()),
                S_OK);
    }
    return manager;
  }

  // The question, with any message box it shows answered by a second thread.
  Answer Ask() {
    Answer answer;
    const ComPtr<IServiceManager2> manager = Manager();
    if (!manager) return answer;
    WriteMarker(manager);
    BoxWatch watch(::GetCurrentThreadId());
    answer.result =
        manager->IsInstallPendingForCommonFiles(BstrFromAnsi(kChannel).get(), &answer.pending);
    answer.boxes = watch.Stop();
    return answer;
  }

  std::unique_ptr<HostInstance> Start(const std::string& name, bool visible,
                                      const char* onClose = "exit") {
    auto host = std::make_unique<HostInstance>(
        HostSettings{.title = UniqueTitle(name.c_str(), visible ? "" : "@@"),
                     .visible = visible,
                     .onClose = onClose,
                     .log = logs_.file(name + ".log")});
    EXPECT_TRUE(host->window()) << name;
    return host;
  }
  std::string Log(const std::string& name) { return ReadFileText(logs_.file(name + ".log")); }

  ComApartment apartment_;
  InstalledUpdaterLibrary updater_;
  ProductInstallation product_{kVersion};
  TempDir app_;
  TempDir logs_;
};

TEST_F(CommonFilesInstallTest, OneInstanceIsLeftAloneAndNobodyIsTold) {
  const auto hidden = Start("hidden", /*visible=*/false);
  const Answer answer = Ask();
  EXPECT_EQ(answer.result, S_OK);
  EXPECT_EQ(answer.pending, -1);
  EXPECT_TRUE(answer.boxes.empty());
  EXPECT_TRUE(hidden->running());
  EXPECT_EQ(Log("hidden"), "");
}

TEST_F(CommonFilesInstallTest, HiddenInstancesAreClosedAndTheLastOneIsNotTold) {
  const auto user = Start("user", /*visible=*/true);
  const auto first = Start("first", /*visible=*/false);
  const auto second = Start("second", /*visible=*/false);
  const Answer answer = Ask();
  EXPECT_EQ(answer.result, S_OK);
  EXPECT_EQ(answer.pending, -1);
  EXPECT_TRUE(answer.boxes.empty());
  EXPECT_FALSE(first->running());
  EXPECT_FALSE(second->running());
  EXPECT_EQ(first->exitCode(), 0u) << "ended by itself";
  EXPECT_EQ(Log("first"), kAskedToClose);
  EXPECT_EQ(Log("second"), kAskedToClose);
  EXPECT_TRUE(user->running());
  EXPECT_EQ(Log("user"), "");
}

TEST_F(CommonFilesInstallTest, VisibleInstancesAreKeptAndTheUserIsTold) {
  const auto user = Start("user", /*visible=*/true);
  const auto hidden = Start("hidden", /*visible=*/false);
  // Shown although its title marks it hidden; hidden but without the mark.
  auto shownMarked = std::make_unique<HostInstance>(
      HostSettings{.title = UniqueTitle("shown"), .visible = true, .log = logs_.file("shown.log")});
  auto unmarked = std::make_unique<HostInstance>(
      HostSettings{.title = UniqueTitle("plain", ""), .log = logs_.file("plain.log")});
  ASSERT_TRUE(shownMarked->window() && unmarked->window());
  const Answer answer = Ask();
  EXPECT_EQ(answer.result, S_OK);
  EXPECT_EQ(answer.pending, 0);
  ASSERT_EQ(answer.boxes.size(), 1u);
  EXPECT_EQ(answer.boxes[0].caption, "Update Ravenledge");
  EXPECT_EQ(answer.boxes[0].text, kTellsToClose);
  EXPECT_TRUE(answer.boxes[0].ok);
  EXPECT_FALSE(hidden->running());
  EXPECT_EQ(Log("hidden"), kAskedToClose);
  for (const char* kept : {"user", "shown", "plain"}) EXPECT_EQ(Log(kept), "") << kept;
  EXPECT_TRUE(user->running() && shownMarked->running() && unmarked->running());
}

TEST_F(CommonFilesInstallTest, TheHostsReleaseDecidesWhetherAndHowTheUpdaterIsPending) {
  // The updater library is 21.0.3007.1.
  struct Case {
    std::string program;
    const char* name;
    HRESULT result;
    bool closes;  // pending: the hidden instance is asked to close
  };
  const Case cases[] = {
      {rlw::test::HostPath(), "rlw.exe", S_OK, true},
      {rlw::test::HostPath("rlw32.exe"), "rlw32.exe", S_OK, true},  // release A7 agrees
      {rlw::test::HostOfVersion("20.0.3007.1"), "rlw.exe", E_FAIL, true},
      {rlw::test::HostOfVersion("21.0.3008.1"), "rlw.exe", E_FAIL, true},
      {rlw::test::HostOfVersion("21.0.5007.1"), "rlw.exe", S_OK, false},    // no release code
      {rlw::test::HostOfVersion("21.0.3008.1"), "other.exe", S_OK, false},  // no host executable
  };
  const auto user = Start("user", /*visible=*/true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " as " + c.name);
    ASSERT_NO_FATAL_FAILURE(UseHostExecutable(c.program, c.name));
    ::DeleteFileA(logs_.file("hidden.log").c_str());
    const auto hidden = Start("hidden", /*visible=*/false);
    const Answer answer = Ask();
    EXPECT_EQ(answer.result, c.result);
    EXPECT_EQ(answer.pending, -1);
    EXPECT_TRUE(answer.boxes.empty());
    EXPECT_EQ(hidden->running(), !c.closes);
    EXPECT_EQ(Log("hidden"), c.closes ? kAskedToClose : "");
  }
  // A mismatch still tells the user when instances remain.
  UseHostExecutable(rlw::test::HostOfVersion("20.0.3007.1"), "rlw.exe");
  const auto other = Start("other", /*visible=*/true);
  const Answer answer = Ask();
  EXPECT_EQ(answer.result, E_FAIL);
  EXPECT_EQ(answer.pending, 0);
  EXPECT_EQ(answer.boxes.size(), 1u);
}

TEST_F(CommonFilesInstallTest, StubbornAndHungInstancesAreTerminatedWithoutBlockingForEver) {
  const auto user = Start("user", /*visible=*/true);
  const auto stubborn = Start("stubborn", /*visible=*/false, "ignore");
  const auto hung = Start("hung", /*visible=*/false, "hang");
  const ComPtr<IServiceManager2> manager = Manager();
  ASSERT_TRUE(manager);
  ASSERT_NO_FATAL_FAILURE(WriteMarker(manager));
  // In a thread of its own, so that the test can tell a call that never returns. Each instance
  // may take 15 s to end before it is terminated, the hung one 5 s more to answer.
  std::future<Answer> asked = std::async(std::launch::async, [&] {
    Answer answer;
    const ComApartment apartment(COINIT_MULTITHREADED);
    ComPtr<IServiceManager2> own;
    {
      own = Manager();
      if (own) {
        answer.result =
            own->IsInstallPendingForCommonFiles(BstrFromAnsi(kChannel).get(), &answer.pending);
      }
      own = nullptr;
    }
    return answer;
  });
  const bool returned = asked.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "still waiting for the instances after 60 s";
  if (!returned) {
    stubborn->kill();
    hung->kill();
  }
  const Answer answer = asked.get();
  EXPECT_EQ(answer.result, S_OK);
  EXPECT_EQ(answer.pending, -1);
  EXPECT_FALSE(stubborn->running());
  EXPECT_FALSE(hung->running());
  EXPECT_EQ(stubborn->exitCode(), 0u) << "terminated by the service manager";
  EXPECT_EQ(hung->exitCode(), 0u) << "terminated by the service manager";
  EXPECT_EQ(Log("stubborn"), kAskedToClose);
  EXPECT_EQ(Log("hung"), kAskedToClose);
  EXPECT_TRUE(user->running());
}

}  // namespace
}  // namespace rlu::test
