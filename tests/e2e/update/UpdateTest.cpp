// The road of one update: a client of the registered service manager advises its sink, asks for
// an update, and receives the agent program's events as IChannelEvents.
#include <gtest/gtest.h>
#include <objbase.h>
#include <ocidl.h>
#include <oleauto.h>
#include <shlobj.h>
// After windows.h.
#include <tlhelp32.h>

#include <string>
#include <thread>
#include <vector>

#include "AgentUpdateTest.h"
#include "ChannelEventsRecorder.h"
#include "com/Bstr.h"
#include "com/ComApartment.h"

namespace rlu::test {
namespace {

class UpdateTest : public AgentUpdateTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AgentUpdateTest::SetUp());
    complete_.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  }

  void CreateManager() {
    ASSERT_NO_FATAL_FAILURE(NewManager());
    const Bstr flavor = BstrFromAnsi(product_.flavor());
    ASSERT_EQ(manager_->InitializeVFP(kVersion, flavor.get(), Bstr(kAppPath).get()), S_OK);
  }

  // A recorder advised on the manager's IChannelEvents; it signals complete_ at the run's end.
  void AdviseRecorder(ChannelEventsRecorder** recorder) {
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(manager_.as(&container), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID_IChannelEvents, point.put()), S_OK);
    ComPtr<IDispatch> made;
    ASSERT_EQ(ChannelEventsRecorder::Create(&made, complete_.get()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(made.get(), &cookie), S_OK);
    // The manager holds the sink until it goes.
    *recorder = static_cast<ChannelEventsRecorder*>(made.get());
  }

  // What the agent after the one that died plays: one report, then the end of the run.
  static constexpr char kSecondAgentRun[] =
      "[AgentUpdateNow]\n"
      "status mode=1 state=3 version=$version flavor=$flavor channel=RLTax\n"
      "after 50 event 1 RLTax 100 \"Second agent\"\n"
      "after 20 status mode=0 state=1 channel=\"\"\n"
      "event 1 \"\" 15522 \"All updates complete\"\n";

  // A client whose first update's agent reports once and then dies, as a crash does.
  void RunAnAgentThatVanishes(ChannelEventsRecorder** sink) {
    ASSERT_NO_FATAL_FAILURE(
        UseScenario("[AgentUpdateNow]\n"
                    "status mode=1 state=3 version=$version flavor=$flavor channel=RLTax\n"
                    "after 50 event 1 RLTax 100 \"First agent\"\n"
                    "vanish\n"));
    ASSERT_NO_FATAL_FAILURE(CreateManager());
    ASSERT_NO_FATAL_FAILURE(AdviseRecorder(sink));
    ASSERT_EQ(manager_->UpdateNow(Bstr(L"cmd=importrlcfileonly~RLTax").get()), S_OK);
    const rld::test::AgentProcess first;
    ASSERT_TRUE(first.found());
    ASSERT_TRUE(first.waitForExitPumping(kDeadlineMs));
    EXPECT_EQ(first.exitCode(), 3u) << "the agent ended otherwise than as a crash";
  }

  // Runs the apartment (the agent's events arrive as calls into it) until the run is complete.
  bool WaitForCompletion() {
    HANDLE handles[] = {complete_.get()};
    DWORD index = 0;
    return ::CoWaitForMultipleHandles(0, kDeadlineMs, 1, handles, &index) == S_OK;
  }

  UniqueHandle complete_;
};

TEST_F(UpdateTest, AFileImportUpdateReachesTheClientAsChannelEvents) {
  ASSERT_NO_FATAL_FAILURE(
      UseScenario("[AgentUpdateNow]\n"
                  "status mode=1 state=3 version=$version flavor=$flavor channel=RLTax\n"
                  "after 50 event 1 RLTax 100 \"Downloading $channel in mode $mode\"\n"
                  "after 20 event 2 RLTax\n"
                  "after 20 status mode=0 state=1 channel=\"\"\n"
                  "event 1 \"\" 15522 \"All updates complete\"\n"));
  ASSERT_NO_FATAL_FAILURE(CreateManager());
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(manager_.as(&container), S_OK);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID_IChannelEvents, point.put()), S_OK);
  ComPtr<IDispatch> made;
  ASSERT_EQ(ChannelEventsRecorder::Create(&made, complete_.get()), S_OK);
  auto* sink = static_cast<ChannelEventsRecorder*>(made.get());
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(made.get(), &cookie), S_OK);

  ASSERT_EQ(manager_->UpdateNow(Bstr(L"cmd=importrlcfileonly~RLTax").get()), S_OK);
  long busy = 0;
  EXPECT_EQ(manager_->UpdateNowBusy(&busy), S_OK);
  EXPECT_EQ(busy, 1);
  ASSERT_TRUE(WaitForCompletion());
  EXPECT_EQ(sink->calls,
            (std::vector<std::string>{"ChannelStatus(RLTax,Downloading RLTax in mode 3)",
                                      "ChannelDownloadComplete(RLTax)",
                                      "ChannelUpdatesComplete(All updates complete)"}));
  EXPECT_EQ(manager_->UpdateNowBusy(&busy), S_OK);
  EXPECT_EQ(busy, 0);

  EXPECT_EQ(manager_->GoodbyKiss(), S_OK);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

TEST_F(UpdateTest, AnAgentMadeAgainAfterTheFirstVanishedReachesTheClient) {
  ChannelEventsRecorder* sink = nullptr;
  ASSERT_NO_FATAL_FAILURE(RunAnAgentThatVanishes(&sink));

  // The next agent process plays its own scenario.
  ASSERT_NO_FATAL_FAILURE(UseScenario(kSecondAgentRun));
  ASSERT_EQ(manager_->UpdateNow(Bstr(L"cmd=importrlcfileonly~RLTax").get()), S_OK);
  ASSERT_TRUE(WaitForCompletion()) << "the second agent's run reached no client";
  EXPECT_EQ(sink->calls,
            (std::vector<std::string>{"ChannelStatus(RLTax,First agent)",
                                      "ChannelStatus(RLTax,Second agent)",
                                      "ChannelUpdatesComplete(All updates complete)"}));
  EXPECT_EQ(manager_->GoodbyKiss(), S_OK);
}

TEST_F(UpdateTest, AClientWhoseAgentDiedReachesTheAgentAnotherClientStarted) {
  ChannelEventsRecorder* sink = nullptr;
  ASSERT_NO_FATAL_FAILURE(RunAnAgentThatVanishes(&sink));

  // Another client of the machine starts the next agent and runs an update through it: the
  // status block is published again and the agent's window is back.
  ASSERT_NO_FATAL_FAILURE(UseScenario(kSecondAgentRun));
  ComPtr<IServiceManager2> other;
  ASSERT_EQ(::CoCreateInstance(CLSID_CServiceManager, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IServiceManager2, other.put_void()),
            S_OK);
  const Bstr flavor = BstrFromAnsi(product_.flavor());
  const Bstr app(kAppPath);
  ASSERT_EQ(other->InitializeVFP(kVersion, flavor.get(), app.get()), S_OK);
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(other.as(&container), S_OK);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID_IChannelEvents, point.put()), S_OK);
  const UniqueHandle otherComplete(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
  ComPtr<IDispatch> otherSink;
  ASSERT_EQ(ChannelEventsRecorder::Create(&otherSink, otherComplete.get()), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(otherSink.get(), &cookie), S_OK);
  ASSERT_EQ(other->UpdateNow(Bstr(L"cmd=importrlcfileonly~RLTax").get()), S_OK);
  {
    HANDLE handles[] = {otherComplete.get()};
    DWORD index = 0;
    ASSERT_EQ(::CoWaitForMultipleHandles(0, kDeadlineMs, 1, handles, &index), S_OK);
  }

  // The first client's next update finds the dead agent only by its call's answer, and goes to
  // the running one, whose events it receives.
  sink->calls.clear();
  ASSERT_EQ(manager_->UpdateNow(Bstr(L"cmd=importrlcfileonly~RLTax").get()), S_OK);
  ASSERT_TRUE(WaitForCompletion()) << "the running agent's events reached no client";
  EXPECT_EQ(sink->calls,
            (std::vector<std::string>{"ChannelStatus(RLTax,Second agent)",
                                      "ChannelUpdatesComplete(All updates complete)"}));
  EXPECT_EQ(manager_->GoodbyKiss(), S_OK);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  EXPECT_EQ(other->GoodbyKiss(), S_OK);
}

TEST_F(UpdateTest, ASinkReleasingTheLastReferenceDuringACommandFreesTheManagerAfterIt) {
  using CanUnload = HRESULT(WINAPI*)();
  const struct {
    const char* moment;
    const char* scenario;
    bool leaveACancellableRun;  // the command then cancels it and waits for idleness
  } cases[] = {
      {"while the agent's command is in flight",
       "[AgentUpdateNow]\n"
       "status mode=1 state=3 version=$version flavor=$flavor channel=RLTax\n"
       "event 1 RLTax 100 Working\n"
       "after 50 status mode=0 state=1 channel=\"\"\n",
       false},
      {"during the wait for idleness",
       "[AgentUpdateNow]\n"
       "status mode=2 state=2 version=$version flavor=$flavor channel=RLTax\n"
       "[AgentCancelUpdates]\n"
       "after 100 event 1 RLTax 100 Working\n"
       "after 100 status mode=0 state=1 channel=\"\"\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment);
    ASSERT_NO_FATAL_FAILURE(UseScenario(c.scenario));
    ASSERT_NO_FATAL_FAILURE(CreateManager());
    const auto canUnload = reinterpret_cast<CanUnload>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("RLUServiceMgr.dll"), "DllCanUnloadNow")));
    ASSERT_NE(canUnload, nullptr);
    ChannelEventsRecorder* sink = nullptr;
    ASSERT_NO_FATAL_FAILURE(AdviseRecorder(&sink));
    const Bstr channels(L"cmd=importrlcfileonly~RLTax");
    if (c.leaveACancellableRun) {
      ASSERT_EQ(manager_->UpdateNow(channels.get()), S_OK);
    }

    // The client's only reference goes from inside the event, as a window closed meanwhile.
    IServiceManager2* raw = manager_.detach();
    ULONG releasedTo = 0;
    HRESULT unloadAnswer = S_OK;
    bool released = false;
    sink->onInvoke = [&] {
      if (released || sink->calls.back() != "ChannelStatus(RLTax,Working)") return;
      released = true;
      releasedTo = raw->Release();
      unloadAnswer = canUnload();
    };
    EXPECT_EQ(raw->UpdateNow(channels.get()), S_OK);
    EXPECT_TRUE(released);
    EXPECT_NE(releasedTo, 0u);
    EXPECT_EQ(unloadAnswer, S_FALSE);
    // Gone once the command returned, and nothing freed was written to meanwhile.
    EXPECT_EQ(canUnload(), S_OK);
    EXPECT_TRUE(::HeapValidate(::GetProcessHeap(), 0, nullptr));
    const rld::test::AgentProcess agent;
    ASSERT_TRUE(agent.waitForExitPumping(kDeadlineMs));
  }
}

TEST_F(UpdateTest, TheAgentMarksADownloadedChannelAndKeepsOutOfALockedOne) {
  ASSERT_NO_FATAL_FAILURE(
      UseScenario("[AgentUpdateNow]\n"
                  "status mode=1 state=3 version=$version flavor=$flavor channel=RLTax\n"
                  "after 20 event 2 RLTax\n"
                  "after 20 status mode=0 state=1 channel=\"\"\n"
                  "event 1 \"\" 15522 \"All updates complete\"\n"));
  ASSERT_NO_FATAL_FAILURE(CreateManager());
  ChannelEventsRecorder* sink = nullptr;
  ASSERT_NO_FATAL_FAILURE(AdviseRecorder(&sink));
  const Bstr channel(L"RLTax");
  const auto newData = [&] {
    BSTR date = nullptr;
    EXPECT_EQ(manager_->NewData(channel.get(), &date), S_OK);
    const Bstr owned = Bstr::Attach(date);
    return Narrow(date);
  };
  const std::string before = newData();

  // This process holds the channel's download folder: the agent does not download it.
  BSTR folder = nullptr;
  ASSERT_EQ(manager_->ChannelDownloadDir(channel.get(), &folder), S_OK);
  const Bstr ownedFolder = Bstr::Attach(folder);
  const int made = ::SHCreateDirectoryExW(nullptr, folder, nullptr);
  ASSERT_TRUE(made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS) << Narrow(folder);
  long lock = 0;
  ASSERT_EQ(manager_->LockChannel(channel.get(), &lock), S_OK);
  ASSERT_NE(lock, 0);
  ASSERT_EQ(manager_->UpdateNow(Bstr(L"cmd=importrlcfileonly~RLTax").get()), S_OK);
  ASSERT_TRUE(WaitForCompletion());
  EXPECT_EQ(sink->calls, (std::vector<std::string>{
                             "ChannelStatus(RLTax,Download folder locked by another process)",
                             "ChannelUpdatesComplete(All updates complete)"}));
  EXPECT_EQ(newData(), before);

  // Unlocked, the download completes and leaves its marker.
  ASSERT_EQ(manager_->UnlockChannel(lock), S_OK);
  sink->calls.clear();
  ::ResetEvent(complete_.get());
  ASSERT_EQ(manager_->UpdateNow(Bstr(L"cmd=importrlcfileonly~RLTax").get()), S_OK);
  ASSERT_TRUE(WaitForCompletion());
  EXPECT_EQ(sink->calls,
            (std::vector<std::string>{"ChannelDownloadComplete(RLTax)",
                                      "ChannelUpdatesComplete(All updates complete)"}));
  EXPECT_NE(newData(), before);
  EXPECT_EQ(manager_->GoodbyKiss(), S_OK);
}

// Every thread of the agent's process stopped, as a hung agent would stand; resumed on going.
class StoppedAgent {
 public:
  StoppedAgent() {
    DWORD process = 0;
    const HWND window = rld::test::FindAgentWindow();
    if (!window || !::GetWindowThreadProcessId(window, &process)) return;
    const UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more;
         more = ::Thread32Next(snapshot.get(), &entry)) {
      if (entry.th32OwnerProcessID != process) continue;
      UniqueHandle thread(::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
      if (thread && ::SuspendThread(thread.get()) != static_cast<DWORD>(-1)) {
        threads_.push_back(std::move(thread));
      }
    }
  }
  ~StoppedAgent() { Resume(); }
  bool stopped() const { return !threads_.empty(); }
  void Resume() {
    for (const UniqueHandle& thread : threads_) ::ResumeThread(thread.get());
    threads_.clear();
  }

 private:
  std::vector<UniqueHandle> threads_;
};

TEST_F(UpdateTest, AHungAgentHoldsItsCallerButRefusesOtherClientsAfterTheMutexWait) {
  ASSERT_NO_FATAL_FAILURE(
      UseScenario("[AgentUpdateNow]\n"
                  "after 20 event 1 \"\" 15522 \"All updates complete\"\n"));
  ASSERT_NO_FATAL_FAILURE(CreateManager());
  ChannelEventsRecorder* sink = nullptr;
  ASSERT_NO_FATAL_FAILURE(AdviseRecorder(&sink));
  const Bstr channels(L"cmd=importrlcfileonly~RLTax");
  ASSERT_EQ(manager_->UpdateNow(channels.get()), S_OK);
  ASSERT_TRUE(WaitForCompletion());

  StoppedAgent hung;
  ASSERT_TRUE(hung.stopped());
  // Another client of the logon commands the hung agent from a thread of its own; its call
  // cannot end while the agent stands still, and it holds the service-manager mutex meanwhile.
  const UniqueHandle inside(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  const UniqueHandle done(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HRESULT hungAnswer = E_PENDING;
  const std::string flavorText = product_.flavor();
  std::thread other([&] {
    const ComApartment apartment;
    {
      ComPtr<IServiceManager2> manager;
      if (SUCCEEDED(::CoCreateInstance(CLSID_CServiceManager, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IServiceManager2, manager.put_void()))) {
        manager->InitializeVFP(kVersion, BstrFromAnsi(flavorText).get(), Bstr(kAppPath).get());
        ::SetEvent(inside.get());
        hungAnswer = manager->ResetChannel(Bstr(L"RLTax").get());
      }
      ::SetEvent(inside.get());
    }
    ::SetEvent(done.get());
  });
  ASSERT_EQ(::WaitForSingleObject(inside.get(), kDeadlineMs), WAIT_OBJECT_0);
  // Until the other client holds the service-manager mutex (it then waits on the agent).
  const UniqueHandle mutex(
      ::OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, "RLUpdate_ServiceManager_Mutex"));
  ASSERT_TRUE(mutex);
  const ULONGLONG deadline = ::GetTickCount64() + kDeadlineMs;
  while (::WaitForSingleObject(mutex.get(), 0) == WAIT_OBJECT_0) {
    ::ReleaseMutex(mutex.get());
    ASSERT_LT(::GetTickCount64(), deadline) << "the other client never took the mutex";
    ASSERT_EQ(::WaitForSingleObject(done.get(), 10), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the other client's call ended while the agent stood still";
  }

  // The documented limit: no deadline for the call itself, but nobody else waits longer than
  // the mutex wait.
  EXPECT_EQ(manager_->ResetChannel(Bstr(L"RLTax").get()), static_cast<HRESULT>(0x8004F103));

  hung.Resume();
  HANDLE handles[] = {done.get()};
  DWORD index = 0;
  EXPECT_EQ(::CoWaitForMultipleHandles(0, 60000, 1, handles, &index), S_OK);
  other.join();
  EXPECT_EQ(hungAnswer, S_OK);
  EXPECT_EQ(manager_->GoodbyKiss(), S_OK);
}

TEST_F(UpdateTest, AnEventWhileTheAgentCancelsIsServedDuringTheWait) {
  // The first request leaves a cancellable run behind; the second cancels it, and the agent
  // reports the cancelling before it goes idle.
  ASSERT_NO_FATAL_FAILURE(
      UseScenario("[AgentUpdateNow]\n"
                  "status mode=2 state=2 version=$version flavor=$flavor channel=RLTax\n"
                  "[AgentCancelUpdates]\n"
                  "after 100 event 1 RLTax 100 Cancelling\n"
                  "after 100 status mode=0 state=1 channel=\"\"\n"));
  ASSERT_NO_FATAL_FAILURE(CreateManager());
  ChannelEventsRecorder* sink = nullptr;
  ASSERT_NO_FATAL_FAILURE(AdviseRecorder(&sink));
  ASSERT_EQ(manager_->UpdateNow(Bstr(L"cmd=importrlcfileonly~RLTax").get()), S_OK);
  EXPECT_TRUE(sink->calls.empty());

  EXPECT_EQ(manager_->UpdateNow(Bstr(L"cmd=importrlcfileonly~RLTax").get()), S_OK);
  EXPECT_EQ(sink->calls, std::vector<std::string>{"ChannelStatus(RLTax,Cancelling)"});
  EXPECT_EQ(manager_->GoodbyKiss(), S_OK);
}

TEST_F(UpdateTest, GetAgentVerAnswersTheAgentProgramsVersion) {
  ASSERT_NO_FATAL_FAILURE(CreateManager());
  BSTR version = nullptr;
  ASSERT_EQ(manager_->GetAgentVer(&version), S_OK);
  const Bstr owned = Bstr::Attach(version);
  EXPECT_EQ(Narrow(version), "12.0.3004.7");
}

}  // namespace
}  // namespace rlu::test
