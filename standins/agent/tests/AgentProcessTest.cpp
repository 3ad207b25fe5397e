// The agent as a service manager meets it: started by COM as a local server, playing its
// scenario, raising events on the sinks advised on its notification object, publishing the
// status block, and ending once its last client has gone.
#include <gtest/gtest.h>
#include <objbase.h>
#include <oleauto.h>

#include "AgentProgram.h"
#include "AgentServer.h"
#include "InstallInfoIds.h"
#include "InstallPendingFlags.h"
#include "RLDAgent_h.h"
#include "RecordingSink.h"
#include "ScenarioSource.h"
#include "ScratchRegistry.h"
#include "TempDir.h"
#include "Watchdog.h"
#include "com/ComApartment.h"
#include "coordination/RLUpdateGlobalStatus.h"

namespace rld {
namespace {

using test::ReceivedEvent;
using test::RecordingSink;

constexpr DWORD kDeadlineMs = 15000;

// Each test drives a separate agent process. SetUp gets rid of a leftover agent, Start writes the
// scenario and creates the main object, Connect adds the notification object with a recording
// sink, and TearDown lets go of everything and expects the process to end by itself.
class AgentProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(apartment_.result(), S_OK);
    // An agent left by an earlier program must not serve this test with its scenario.
    test::AgentProcess earlier;
    // Each step is tried only when the one before it failed: wait for a natural end, ask it to
    // close, then kill it.
    if (earlier.found() && !earlier.waitForExit(kDeadlineMs) && !earlier.close(kDeadlineMs)) {
      earlier.kill();
    }
    done_.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    log_ = dir_.file("commands.log");
  }

  void TearDown() override {
    // The references go before the wait: the agent stays up for its clients, so one still held
    // here would use up the whole deadline.
    point_ = nullptr;
    notify_ = nullptr;
    agent_ = nullptr;
    sink_ = nullptr;
    if (process_ && !process_->waitForExit(kDeadlineMs)) {
      ADD_FAILURE() << "the agent did not end after its last client";
      if (!process_->close(kDeadlineMs)) process_->kill();
    }
    process_.reset();
  }

  enum class Launch { Ourselves, ThroughCom };

  // Points the agent at a scenario (with our command log), starts it and creates its main object.
  // Started by COM, as a service manager starts it, each test would wait a second longer.
  void Start(const std::string& body, Launch launch = Launch::Ourselves) {
    const std::string path = dir_.file("agent.scenario");
    // A body that opens with its own watchdog line keeps it, as with "watchdog 1000"; any other,
    // even an empty one, gets 60000, so that a stuck agent still ends.
    const std::string watchdog = body.starts_with("watchdog") ? "" : "watchdog 60000\n";
    ASSERT_TRUE(rlu::test::WriteFileText(path, watchdog + "log \"" + log_ + "\"\n" + body));
    scenario_.emplace(HKEY_CURRENT_USER, kScenarioKey, kScenarioValue);
    scenario_->SetString(path);
    if (launch == Launch::Ourselves) {
      ASSERT_TRUE(test::LaunchAgent());
      process_.emplace();
    }
    ASSERT_EQ(::CoCreateInstance(CLSID_RLDAgent, nullptr, CLSCTX_LOCAL_SERVER, IID_IRLDAgent,
                                 agent_.put_void()),
              S_OK);
    // AgentProcess looks for the window once, in its constructor. When COM does the launching,
    // there is no window to find until CoCreateInstance has returned.
    if (launch == Launch::ThroughCom) process_.emplace();
    ASSERT_TRUE(process_->found()) << "no window of class and title RLUpdate";
  }

  // Needs Start first, so that the notification object comes from the agent that plays this test's
  // scenario. The cookie is kept for tests that unadvise.
  void Connect() {
    ASSERT_EQ(::CoCreateInstance(CLSID_ChNotify, nullptr, CLSCTX_LOCAL_SERVER, IID_IChNotify,
                                 notify_.put_void()),
              S_OK);
    rlu::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(notify_.as(&container), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(DIID__IChNotifyEvents, point_.put()), S_OK);
    sink_ = rlu::ComPtr<RecordingSink>(new RecordingSink(S_OK, done_.get()));
    ASSERT_EQ(point_->Advise(static_cast<IDispatch*>(sink_.get()), &cookie_), S_OK);
  }

  // Runs the apartment (events arrive as calls into it) until "all complete" or the deadline.
  bool WaitForCompletion() {
    HANDLE handles[] = {done_.get()};
    DWORD index = 0;
    // A timeout comes back as a failure code, so it reads as false here and the caller's assertion
    // reports it.
    return ::CoWaitForMultipleHandles(0, kDeadlineMs, 1, handles, &index) == S_OK;
  }

  // Without `result` a failed read fails the test; with it the caller gets the code and judges for
  // itself, as the test of the vanished agent does.
  static rlu::GlobalStatusBlock Status(int* result = nullptr) {
    rlu::GlobalStatusBlock block;
    rlu::RLUpdateGlobalStatus reader(rlu::GlobalStatusObjectNames());
    const int read = reader.Read(&block);
    if (result) *result = read;
    EXPECT_TRUE(result || read == 0) << "status read " << read;
    return block;
  }

  // The temporary lives until the end of the full expression, so the pointer from get() holds for
  // the length of the call it is passed to, and no longer.
  static rlu::Bstr Text(const wchar_t* text) { return rlu::Bstr(text); }

  // Declared first and so destroyed last, after the COM pointers below it.
  const rlu::ComApartment apartment_;
  rlu::test::TempDir dir_;
  std::string log_;
  std::optional<rlu::test::SavedValue> scenario_;
  std::optional<test::AgentProcess> process_;
  rlu::UniqueHandle done_;
  rlu::ComPtr<IRLDAgent> agent_;
  rlu::ComPtr<IChNotify> notify_;
  rlu::ComPtr<IConnectionPoint> point_;
  rlu::ComPtr<RecordingSink> sink_;
  DWORD cookie_ = 0;
};

// The delays add up from the command: the busy status is due at 0 ms, the events at 20 and 40 ms,
// the idle status at 60 ms, and the completion event follows it with no further delay.
TEST_F(AgentProcessTest, UpdateNowGoesBusyRaisesItsEventsInOrderAndReturnsToIdle) {
  ASSERT_NO_FATAL_FAILURE(
      Start("[AgentUpdateNow]\n"
            "status mode=1 state=3 version=$version flavor=$flavor channel=RLTest\n"
            "after 20 event 1 RLTest 100 \"Downloading $channel\"\n"
            "after 20 event 2 RLTest\n"
            "after 20 status mode=0 state=1 channel=\"\"\n"
            "event 1 \"\" 15522 \"All updates complete\"\n",
            Launch::ThroughCom));
  ASSERT_NO_FATAL_FAILURE(Connect());
  long connections = 0;
  ASSERT_EQ(notify_->ConnectionCount(&connections), S_OK);
  EXPECT_EQ(connections, 1);

  // No step has played yet, so this is the block the agent publishes on its own at start.
  const rlu::GlobalStatusBlock idle = Status();
  EXPECT_STREQ(idle.agentVersion, "12.0.3004.7");
  EXPECT_EQ(idle.updateMode, 0u);
  EXPECT_EQ(idle.updateState, 1u);

  // These arguments fill the placeholders: 17 becomes $version, "tilk" $flavor and "RLTest~Other"
  // $channel. The status step spells out channel=RLTest, so only the event text shows the full
  // channel argument.
  ASSERT_EQ(agent_->AgentUpdateNow(17, Text(L"tilk").get(), Text(L"C:\\RL").get(),
                                   Text(L"RLTest~Other").get(), 1),
            S_OK);
  // The first status step is due at once, so the answer comes after it.
  const rlu::GlobalStatusBlock busy = Status();
  EXPECT_EQ(busy.updateMode, 1u);
  EXPECT_EQ(busy.updateState, 3u);
  EXPECT_EQ(busy.productVersion, 17u);
  EXPECT_STREQ(busy.flavor, "tilk");
  EXPECT_STREQ(busy.channel, "RLTest");

  ASSERT_TRUE(WaitForCompletion());
  // The sink records the arguments in their declared order, with the number written as "#100".
  const std::vector<ReceivedEvent> expected = {{1, {"RLTest", "#100", "Downloading RLTest~Other"}},
                                               {2, {"RLTest"}},
                                               {1, {"", "#15522", "All updates complete"}}};
  EXPECT_EQ(sink_->received, expected);
  const rlu::GlobalStatusBlock after = Status();
  EXPECT_EQ(after.updateMode, 0u);
  EXPECT_EQ(after.updateState, 1u);
  EXPECT_STREQ(after.channel, "");
  // The last status step names no flavor, so the earlier one stays, while channel=\"\" clears the
  // channel explicitly.
  EXPECT_STREQ(after.flavor, "tilk");
  EXPECT_EQ(rlu::test::ReadFileText(log_), "AgentUpdateNow\t17\ttilk\tC:\\RL\tRLTest~Other\t1\r\n");

  EXPECT_EQ(point_->Unadvise(cookie_), S_OK);
  ASSERT_EQ(notify_->ConnectionCount(&connections), S_OK);
  EXPECT_EQ(connections, 0);
}

// Covers the steps that set a command's answer, the pending flag and the running object, and the
// log line of each command, whether or not the scenario has a section for it.
TEST_F(AgentProcessTest, AnswersFromTheScenarioAndLogsEveryCommand) {
  const std::string channel = "T" + rlu::test::UniqueFlavor();
  ASSERT_NO_FATAL_FAILURE(
      Start("[AgentInstall]\n"
            "result 0x8004F100\n"
            "pending $flavor 1\n"
            "running $flavor on\n"
            "[AgentCancelUpdates]\n"
            "result E_FAIL\n"
            "[AgentResetChannel]\n"
            "running $channel off\n"));
  const rlu::Bstr flavor = rlu::BstrFromAnsi(channel);
  EXPECT_EQ(agent_->AgentInstall(21, flavor.get(), nullptr), static_cast<HRESULT>(0x8004F100));
  EXPECT_EQ(agent_->AgentCancelUpdates(21, nullptr, Text(L"").get(), 0), E_FAIL);
  // Here $channel is "Tarn0", so the step withdraws that name and leaves the object published for
  // `channel` in place for the checks below.
  EXPECT_EQ(agent_->AgentResetChannel(21, nullptr, nullptr, Text(L"Tarn0").get()), S_OK);
  // This command and the next have no section in the scenario: they succeed and are still logged.
  EXPECT_EQ(agent_->AgentApplicationExit(21, nullptr, nullptr), S_OK);
  EXPECT_EQ(agent_->AgentInstallOfflineChannel(21, nullptr, nullptr), S_OK);
  // A null argument is logged as "(null)" and an empty string as nothing, which gives the two tabs
  // in a row before the 0.
  EXPECT_EQ(rlu::test::ReadFileText(log_),
            "AgentInstall\t21\t" + channel +
                "\t(null)\r\n"
                "AgentCancelUpdates\t21\t(null)\t\t0\r\n"
                "AgentResetChannel\t21\t(null)\t(null)\tTarn0\r\n"
                "AgentApplicationExit\t21\t(null)\t(null)\r\n"
                "AgentInstallOfflineChannel\t21\t(null)\t(null)\r\n");

  long pending = 0;
  // The flag was written although AgentInstall returned an error: the result line sets the answer
  // and does not stop the other steps.
  EXPECT_EQ(ReadInstallPendingFlag(channel, &pending), S_OK);
  EXPECT_EQ(pending, 1);
  // The running install-info object the scenario published is found as a service manager
  // looks for it, before any in-process one.
  rlu::ComPtr<IUnknown> running;
  ASSERT_EQ(::GetActiveObject(InstallInfoClsid(channel), nullptr, running.put()), S_OK);
  rlu::ComPtr<IRLDInstallInfo> info;
  ASSERT_EQ(running.as(&info), S_OK);
  pending = 0;
  EXPECT_EQ(info->IsInstallPending(&pending), S_OK);
  EXPECT_EQ(pending, 1);
  // Clearing goes through the running object, and the next read through the same object must see
  // 0.
  EXPECT_EQ(info->ClearInstallPending(), S_OK);
  EXPECT_EQ(info->IsInstallPending(&pending), S_OK);
  EXPECT_EQ(pending, 0);
  info = nullptr;
  running = nullptr;
  // Withdrawn under another spelling of the channel: one class, like its ProgIDs.
  std::string lower = channel;
  // The cast to unsigned char matters: tolower is undefined for a negative char value.
  for (char& c : lower) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(agent_->AgentResetChannel(21, nullptr, nullptr, rlu::BstrFromAnsi(lower).get()), S_OK);
  EXPECT_NE(::GetActiveObject(InstallInfoClsid(channel), nullptr, running.put()), S_OK);
  ::RegDeleteKeyValueA(HKEY_CURRENT_USER, kInstallPendingKey, channel.c_str());
}

// Event 1 takes a channel, a number and a text, so this line is incomplete. The whole scenario is
// refused, and AgentInstall fails too although the bad section is not its own.
TEST_F(AgentProcessTest, AScenarioThatDoesNotParseFailsEveryCommand) {
  ASSERT_NO_FATAL_FAILURE(Start("[AgentUpdateNow]\nevent 1 only-a-channel\n"));
  EXPECT_EQ(Status().updateState, 1u) << "the status block is published all the same";
  EXPECT_EQ(agent_->AgentUpdateNow(17, nullptr, nullptr, nullptr, 1),
            HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
  EXPECT_EQ(agent_->AgentInstall(17, nullptr, nullptr), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
  EXPECT_EQ(rlu::test::ReadFileText(log_), "") << "no log: the settings were not read either";
}

TEST_F(AgentProcessTest, AVanishingAgentTakesItsWindowAndStatusBlockAlong) {
  ASSERT_NO_FATAL_FAILURE(Start("[AgentCancelUpdates]\nafter 10 vanish\n"));
  // The 10 ms delay lets the call return S_OK before the process goes.
  EXPECT_EQ(agent_->AgentCancelUpdates(17, nullptr, nullptr, 0), S_OK);
  ASSERT_TRUE(process_->waitForExit(kDeadlineMs));
  EXPECT_EQ(process_->exitCode(), AgentServer::kVanishExitCode);
  EXPECT_EQ(test::FindAgentWindow(), nullptr);
  int result = 0;
  Status(&result);
  // The section lasts only as long as a handle to it is open, so the reader finds no agent instead
  // of a stale block.
  EXPECT_EQ(result, rlu::RLUpdateGlobalStatus::kNoAgent);
  // The proxy outlives its server; a call through it must fail and not hang.
  EXPECT_NE(agent_->AgentInstall(17, nullptr, nullptr), S_OK);
}

TEST_F(AgentProcessTest, EndsOnlyOnceNoStepIsLeftToPlay) {
  ASSERT_NO_FATAL_FAILURE(Start("[AgentUpdateNow]\nafter 300 event 2 Late\n"));
  ASSERT_EQ(agent_->AgentUpdateNow(17, nullptr, nullptr, nullptr, 1), S_OK);
  // This drops the only client while the step is due 300 ms after the command, so the 100 ms wait
  // must time out and the longer one must see a normal exit.
  agent_ = nullptr;
  EXPECT_FALSE(process_->waitForExit(100)) << "a step is still pending";
  EXPECT_TRUE(process_->waitForExit(kDeadlineMs));
  EXPECT_EQ(process_->exitCode(), 0u);
}

// An agent that ends without its clients' leave withdraws its classes first: under Wine a server
// that dies with them registered makes every later activation fail until the wineserver restarts.
TEST_F(AgentProcessTest, AnAgentEndedWhileServingLeavesNoDeadClassBehind) {
  // The two ways to end a serving agent, each with its exit code. Code 0 also tells the loop to
  // close the window itself; in the other case it only waits for the 1000 ms watchdog.
  const struct {
    const char* name;
    const char* scenario;
    DWORD exitCode;
  } kCases[] = {
      {"closed window", "", 0},
      {"watchdog", "watchdog 1000\n", Watchdog::kExitCode},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Start(c.scenario));
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Posted and not sent, so the test does not block inside the agent's window procedure.
    if (c.exitCode == 0) ::PostMessageA(test::FindAgentWindow(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(process_->waitForExitPumping(kDeadlineMs));
    EXPECT_EQ(process_->exitCode(), c.exitCode);
    EXPECT_NE(agent_->AgentInstall(17, nullptr, nullptr), S_OK) << "its objects went with it";
    // The dead proxies are dropped before the next round, which fills the same pointers from a new
    // agent.
    point_ = nullptr;
    notify_ = nullptr;
    agent_ = nullptr;
  }
  // A class left registered by either dead agent would make this activation fail.
  ASSERT_NO_FATAL_FAILURE(Start("")) << "the next client gets a new agent";
  EXPECT_EQ(agent_->AgentInstall(17, nullptr, nullptr), S_OK);
}

}  // namespace
}  // namespace rld
