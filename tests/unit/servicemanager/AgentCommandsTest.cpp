// The commands to the update agent: the mutex, the look at the status block, the waits for
// idleness, the file-import list, the internet check, the updater's forced update and the
// installation of what was downloaded.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "UpdateControlFixture.h"

namespace rlu::test {
namespace {

// These are the manager's own refusals, given before the requested command reaches the agent. What
// the agent itself answers is passed on unchanged, as the later tests show.
constexpr HRESULT kRefusedUpdating = static_cast<HRESULT>(0x8004F100);
constexpr HRESULT kRefusedBusy = static_cast<HRESULT>(0x8004F101);
constexpr HRESULT kCancelledNotIdle = static_cast<HRESULT>(0x8004F102);
constexpr HRESULT kMutexNotAcquired = static_cast<HRESULT>(0x8004F103);

using Command = std::function<HRESULT(IServiceManager2*)>;
// The name serves the failure messages; run hides the differing parameters, so that one loop can
// drive commands with and without a channel list.
struct NamedCommand {
  const char* name;
  Command run;
};
// Each of these has to take the manager's mutex before it looks at the agent. A new command that
// takes the mutex belongs in this table too.
const NamedCommand kMutexCommands[] = {
    {"UpdateNow", [](IServiceManager2* m) { return m->UpdateNow(Bstr(L"A").get()); }},
    {"ResetChannel", [](IServiceManager2* m) { return m->ResetChannel(Bstr(L"A").get()); }},
    {"CancelUpdates", [](IServiceManager2* m) { return m->CancelUpdates(); }},
    {"ApplicationExit", [](IServiceManager2* m) { return m->ApplicationExit(); }},
    {"Install", [](IServiceManager2* m) { return m->Install(); }},
    {"InstallOfflineChannel", [](IServiceManager2* m) { return m->InstallOfflineChannel(); }},
};

class AgentCommandsTest : public UpdateControlFixture {};

// Another thread of the logon holds the mutex until told, or takes it and dies with it.
class MutexHolder {
 public:
  // Returns once the other thread owns the mutex, so a command run next is sure to find it taken.
  // It has to be another thread: a Windows mutex belongs to a thread, and its owner can take it
  // again without waiting.
  MutexHolder(const std::string& name, bool abandon) {
    UniqueHandle ready(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    // Made before the thread starts, because the thread reads release_ as soon as it has the
    // mutex.
    release_.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    thread_ = std::thread([&, name, abandon, readyEvent = ready.get()] {
      // Opens the mutex if the name exists already, and asks for no ownership here; the wait below
      // takes it. The handle closes when the thread ends, so an abandoned mutex lives on only
      // while somebody else has it open.
      UniqueHandle mutex(::CreateMutexA(nullptr, FALSE, name.c_str()));
      ::WaitForSingleObject(mutex.get(), INFINITE);
      ::SetEvent(readyEvent);
      // When abandoning, the thread ends as the owner and Windows hands the mutex to the next
      // waiter marked as abandoned. Otherwise it holds on for at most 10 seconds, so a stuck test
      // still ends.
      if (!abandon) {
        ::WaitForSingleObject(release_.get(), 10000);
        ::ReleaseMutex(mutex.get());
      }
    });
    // This wait also keeps the local event alive until the thread has signalled it, since the
    // thread has just the raw handle.
    EXPECT_EQ(::WaitForSingleObject(ready.get(), 10000), WAIT_OBJECT_0);
    // The mutex becomes abandoned when its thread ends, so the thread must be over before the
    // command is tried.
    if (abandon) thread_.join();
  }
  // Lets a waiting holder release the mutex and then waits for it, so the name is free again once
  // the object is gone. After an abandoning run the thread is joined already; destroying one that
  // is still joinable would end the program.
  ~MutexHolder() {
    ::SetEvent(release_.get());
    if (thread_.joinable()) thread_.join();
  }

 private:
  UniqueHandle release_;
  std::thread thread_;
};

TEST_F(AgentCommandsTest, AMutexHeldElsewhereOrAbandonedRefusesEveryCommand) {
  // The agent is idle, so nothing but the mutex can be the reason for the refusals.
  Publish(0, 1);
  for (const bool abandon : {false, true}) {
    for (const NamedCommand& command : kMutexCommands) {
      {
        // The inner block ends the holder before the next round starts another one on the same
        // name.
        MutexHolder holder(managerMutex_, abandon);
        EXPECT_EQ(command.run(manager_.get()), kMutexNotAcquired) << command.name << abandon;
      }
      EXPECT_TRUE(Commands().empty()) << command.name << abandon;
      // The mutex comes before everything else: a refused command does not even make an agent.
      EXPECT_EQ(agent_.created, 0) << command.name;
    }
  }
  // The abandoned mutex was handed over and let go again: the next command gets it.
  EXPECT_EQ(manager_->CancelUpdates(), S_OK);
}

TEST_F(AgentCommandsTest, ABusyOrUpdatingAgentRefusesUpdateAndReset) {
  struct Case {
    std::uint32_t mode, state;
    HRESULT expected;
  };
  // State 3 is refused as busy whatever the mode. Mode 1 is refused as updating even in state 1,
  // which counts as idle under mode 0.
  const Case cases[] = {{1, 2, kRefusedUpdating},
                        {1, 1, kRefusedUpdating},
                        {0, 3, kRefusedBusy},
                        {1, 3, kRefusedBusy},
                        {2, 3, kRefusedBusy}};
  for (const Case& c : cases) {
    Publish(c.mode, c.state);
    EXPECT_EQ(UpdateNow(L"A"), c.expected) << c.mode << "/" << c.state;
    EXPECT_EQ(manager_->ResetChannel(Bstr(L"A").get()), c.expected) << c.mode << "/" << c.state;
  }
  EXPECT_TRUE(Commands().empty());
  // These refusals come at once; no poll is spent on waiting for the agent to become idle.
  EXPECT_TRUE(clock_.slept.empty());
}

TEST_F(AgentCommandsTest, ACancellableRunIsCancelledAndAwaitedForAtMost31Polls) {
  struct Case {
    std::uint32_t mode, state;
    std::size_t idleAfter;  // polls until state 1; 0 for never
    HRESULT expected;
    std::vector<std::string> commands;
  };
  // Mode 2 in state 2 is cancelled first and then awaited; state 5 under mode 0 is awaited without
  // a cancel. If idleness never comes, the first ends with kCancelledNotIdle and the second with
  // kRefusedUpdating. An agent that turns idle at poll 31 is still in time.
  const Case cases[] = {
      {2, 2, 3, S_OK, {"AgentCancelUpdates(0)", "AgentUpdateNow(A,1)"}},
      {2, 2, 31, S_OK, {"AgentCancelUpdates(0)", "AgentUpdateNow(A,1)"}},
      {2, 2, 0, kCancelledNotIdle, {"AgentCancelUpdates(0)"}},
      {0, 5, 2, S_OK, {"AgentUpdateNow(A,1)"}},
      {0, 5, 0, kRefusedUpdating, {}},
  };
  for (const Case& c : cases) {
    agent_.shared.commands.clear();
    clock_.slept.clear();
    Publish(c.mode, c.state);
    // The count includes the sleep in progress: with idleAfter 3 the third sleep publishes the
    // idle state, the request goes on and three sleeps are on record. A 0 matches no sleep.
    clock_.onSleep = [&](std::size_t polls) {
      if (polls == c.idleAfter) Publish(0, 1);
    };
    EXPECT_EQ(UpdateNow(L"A"), c.expected) << c.mode << "/" << c.state << "/" << c.idleAfter;
    EXPECT_EQ(Commands(), c.commands) << c.mode << "/" << c.state << "/" << c.idleAfter;
    // Each poll sleeps 1000 ms, and a request that gives up has slept 31 times.
    EXPECT_EQ(clock_.slept, std::vector<DWORD>(c.idleAfter ? c.idleAfter : 31, 1000));
  }
}

TEST_F(AgentCommandsTest, ACancelTheAgentRefusesEndsTheRequestWithItsAnswer) {
  Publish(2, 2);
  // S_FALSE is a success code, so a check with SUCCEEDED would go on to wait and update. Anything
  // but S_OK from the cancel has to end the request.
  agent_.shared.answers["AgentCancelUpdates"] = S_FALSE;
  EXPECT_EQ(UpdateNow(L"A"), S_FALSE);
  EXPECT_EQ(Commands(), std::vector<std::string>{"AgentCancelUpdates(0)"});
  EXPECT_TRUE(clock_.slept.empty());
}

TEST_F(AgentCommandsTest, TheImportCommandLeavesTheListAndAsksForAnImportWithoutTheCheck) {
  struct Case {
    const wchar_t* list;
    const char* sent;
  };
  // The first occurrence of the command goes, and one separator with it where it stood between
  // two. In "A~~cmd=importrlcfileonly~~B" four tildes are left and one is dropped, which gives
  // "A~~~B". No tilde stays behind at the start or the end, and a second occurrence remains in the
  // list as ordinary text.
  const Case cases[] = {
      {L"A~cmd=importrlcfileonly~B", "A~B"},
      {L"cmd=importrlcfileonly", ""},
      {L"A~cmd=importrlcfileonly", "A"},
      {L"cmd=importrlcfileonly~B", "B"},
      {L"A~cmd=importrlcfileonly~", "A"},
      {L"A~~cmd=importrlcfileonly~~B", "A~~~B"},
      {L"A~cmd=importrlcfileonly~cmd=importrlcfileonly", "A~cmd=importrlcfileonly"},
      // Found as text, as the agent's clients have always written it.
      {L"Xcmd=importrlcfileonlyY", "XY"},
  };
  Publish(0, 1);
  for (const Case& c : cases) {
    agent_.shared.commands.clear();
    EXPECT_EQ(UpdateNow(c.list), S_OK) << Narrow(Bstr(c.list).get());
    // The 3 is what marks the import for the agent; ordinary lists are sent with 1. A list that
    // held nothing but the command is still sent, as an empty text.
    EXPECT_EQ(Commands(), std::vector<std::string>{"AgentUpdateNow(" + std::string(c.sent) + ",3)"})
        << Narrow(Bstr(c.list).get());
  }
  EXPECT_TRUE(internet_.hosts.empty());
}

TEST_F(AgentCommandsTest, OrdinaryListsRunTheInternetCheckWithTheManagerAsHost) {
  Publish(0, 1);
  // An empty list and a null one reach the agent as different things. The upper-case spelling is
  // not the import command, because the search minds the case, so it is sent on unchanged and
  // checked like any other list.
  const wchar_t* lists[] = {L"A~B", L"", nullptr, L"CMD=IMPORTRLCFILEONLY"};
  for (const wchar_t* list : lists) {
    agent_.shared.commands.clear();
    EXPECT_EQ(UpdateNow(list), S_OK);
    const std::string sent = list ? Narrow(Bstr(list).get()) : "(null)";
    EXPECT_EQ(Commands(), std::vector<std::string>{"AgentUpdateNow(" + sent + ",1)"});
  }
  // Four requests make four checks: an earlier good answer is not kept for the next request.
  ASSERT_EQ(internet_.hosts.size(), 4u);
  // The cast to InternetCheckHost comes first so that both sides point at the same base of the
  // manager object; the addresses of different bases can differ.
  EXPECT_EQ(internet_.hosts[0], static_cast<InternetCheckHost*>(Object(manager_.get())));
}

TEST_F(AgentCommandsTest, ARefusedInternetCheckEndsTheRequestWithItsStatus) {
  Publish(0, 1);
  internet_.answer = 12029;
  // The check's status is put into the low bits of the result: 12029 is 0x2EFD, so the caller gets
  // 0x80042EFD.
  EXPECT_EQ(UpdateNow(L"A"), static_cast<HRESULT>(0x80040000u | 12029u));
  EXPECT_TRUE(Commands().empty());
  // The check runs before the connection to the agent's events, so a refused request leaves no
  // event source behind.
  EXPECT_EQ(agent_.sourcesCreated, 0);
}

TEST_F(AgentCommandsTest, AForcedUpdaterUpdateResetsTarn0First) {
  Publish(0, 1);
  for (const bool forced : {true, false}) {
    agent_.shared.commands.clear();
    updater_.forced = forced;
    // The updater's reset is no reason to stop.
    agent_.shared.answers["AgentResetChannel"] = E_FAIL;
    EXPECT_EQ(UpdateNow(L"A"), S_OK);
    std::vector<std::string> expected = {"AgentUpdateNow(A,1)"};
    // The reset has to go ahead of the update, and its E_FAIL must neither stop the update nor
    // show in the result.
    if (forced) expected.insert(expected.begin(), "AgentResetChannel(Tarn0)");
    EXPECT_EQ(Commands(), expected) << forced;
  }
  // The updater is asked once for each request, whether or not it forces an update.
  EXPECT_EQ(updater_.asked, std::vector<std::string>(2, kAppPath));
}

TEST_F(AgentCommandsTest, TheAgentsAnswersArePassedOn) {
  Publish(0, 1);
  // Every command has an answer of its own, so a mixed-up or fixed result would show. S_FALSE is
  // among them because a success code other than S_OK must come through as well.
  agent_.shared.answers = {{"AgentUpdateNow", E_ACCESSDENIED},
                           {"AgentResetChannel", S_FALSE},
                           {"AgentCancelUpdates", E_NOTIMPL},
                           {"AgentApplicationExit", static_cast<HRESULT>(0x80041234)}};
  EXPECT_EQ(UpdateNow(L"A"), E_ACCESSDENIED);
  EXPECT_EQ(manager_->ResetChannel(Bstr(L"Tax Year").get()), S_FALSE);
  EXPECT_EQ(manager_->CancelUpdates(), E_NOTIMPL);
  EXPECT_EQ(manager_->ApplicationExit(), static_cast<HRESULT>(0x80041234));
  EXPECT_EQ(Commands(),
            (std::vector<std::string>{"AgentUpdateNow(A,1)", "AgentResetChannel(Tax Year)",
                                      "AgentCancelUpdates(0)", "AgentApplicationExit()"}));
  // All four commands go through the one agent made for the first of them.
  EXPECT_EQ(agent_.created, 1);
}

TEST_F(AgentCommandsTest, AnAgentWhoseProcessHasGoneIsMadeAgain) {
  Publish(0, 1);
  ASSERT_EQ(UpdateNow(L"A"), S_OK);
  ASSERT_EQ(agent_.created, 1);

  // Status and window gone: the old proxy goes, the new agent publishes its status on start.
  Withdraw();
  window_.window = nullptr;
  // The new agent has to publish a status when it is made; without one the request would fail even
  // though an agent exists.
  agent_.onCreate = [&] { Publish(0, 1); };
  EXPECT_EQ(UpdateNow(L"B"), S_OK);
  EXPECT_EQ(agent_.created, 2);
  EXPECT_EQ(agent_.shared.destroyed, 1);
  // The window is looked for only once the status is missing: the first request, which found a
  // status, has left no entry here.
  EXPECT_EQ(window_.asked, std::vector<std::string>{"RLUpdate/RLUpdate"});

  // The window still there but no status even after a look: nothing to command.
  Withdraw();
  // A window that is still there counts as a living agent, so no new one is made, and the request
  // fails for want of a status.
  window_.window = reinterpret_cast<HWND>(0x1234);
  agent_.onCreate = nullptr;
  EXPECT_EQ(UpdateNow(L"C"), E_FAIL);
  EXPECT_EQ(agent_.created, 2);

  // No agent can be made at all.
  window_.window = nullptr;
  // With neither status nor window the manager tries to make an agent again. The caller gets
  // E_FAIL and not the error of the failed creation.
  agent_.createResult = REGDB_E_CLASSNOTREG;
  EXPECT_EQ(UpdateNow(L"D"), E_FAIL);
  EXPECT_EQ(manager_->ResetChannel(Bstr(L"D").get()), E_FAIL);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"AgentUpdateNow(A,1)", "AgentUpdateNow(B,1)"}));
}

TEST_F(AgentCommandsTest, CancelUpdatesCancelsOnlyWhatItMay) {
  struct Case {
    bool published;
    std::uint32_t mode, state;
    const char* flavor;  // null: this test's product
    long version;
    HRESULT expected;
    bool commanded;
  };
  // Without a status there is nothing to cancel, which is a success. A run in mode 0 and state 2
  // may be cancelled just by the same flavor and version; one version higher is refused. An idle
  // agent, or one in mode 2, is sent the cancel whoever the product is.
  const Case cases[] = {
      {false, 0, 0, nullptr, kVersion, S_OK, false},
      {true, 0, 2, "other", kVersion, E_FAIL, false},
      {true, 0, 2, nullptr, kVersion + 1, E_FAIL, false},
      {true, 0, 2, nullptr, kVersion, S_OK, true},
      {true, 0, 1, "other", 7, S_OK, true},
      {true, 2, 3, "other", 7, S_OK, true},
  };
  for (const Case& c : cases) {
    agent_.shared.commands.clear();
    if (c.published) {
      Publish(c.mode, c.state, c.flavor, static_cast<std::uint32_t>(c.version));
    } else {
      Withdraw();
    }
    EXPECT_EQ(manager_->CancelUpdates(), c.expected) << c.mode << "/" << c.state;
    EXPECT_EQ(Commands().size(), c.commanded ? 1u : 0u) << c.mode << "/" << c.state;
  }
}

TEST_F(AgentCommandsTest, ApplicationExitGoesOnlyToAnIdleAgent) {
  // The states above idle are refused without a wait, unlike in UpdateNow, which polls in some of
  // them.
  for (const std::uint32_t state : {3u, 2u}) {
    Publish(0, state);
    EXPECT_EQ(manager_->ApplicationExit(), E_FAIL) << state;
  }
  EXPECT_TRUE(Commands().empty());

  // Without a status the agent is started and given a second to publish one.
  Withdraw();
  agent_.onCreate = [&] { Publish(0, 1); };
  EXPECT_EQ(manager_->ApplicationExit(), S_OK);
  EXPECT_EQ(Commands(), std::vector<std::string>{"AgentApplicationExit()"});
  // One pause of 1000 ms follows the making of the agent, before the status is read again. The
  // install commands have no such pause.
  EXPECT_EQ(clock_.slept, std::vector<DWORD>{1000});
}

TEST_F(AgentCommandsTest, InstallGoesOnlyToAnIdleAgentAndPassesItsAnswerOn) {
  // The two commands share one signature, so pointers to members are enough to run the same checks
  // on both.
  const struct {
    const char* command;
    HRESULT (IServiceManager::*run)();
  } kInstalls[] = {{"AgentInstall", &IServiceManager::Install},
                   {"AgentInstallOfflineChannel", &IServiceManager::InstallOfflineChannel}};
  for (const auto& install : kInstalls) {
    const std::string called = std::string(install.command) + "()";
    // Each round needs a manager of its own. One that had made its agent in the round before would
    // not make another, and the count below would be wrong.
    ComPtr<IServiceManager2> manager = Initialized();
    agent_.shared.commands.clear();
    agent_.shared.answers[install.command] = static_cast<HRESULT>(0x80041234);
    // The counter runs on through both rounds, so the check compares against its value at the
    // start of the round.
    const int created = agent_.created;

    // Without a status an agent is made and the status read again at once, without a pause;
    // the agent's answer is the result.
    Withdraw();
    agent_.onCreate = [&] { Publish(0, 1); };
    EXPECT_EQ((manager.get()->*install.run)(), static_cast<HRESULT>(0x80041234)) << called;
    EXPECT_EQ(agent_.created, created + 1) << called;
    EXPECT_EQ(Commands(), std::vector<std::string>{called});
    EXPECT_TRUE(clock_.slept.empty()) << called;
    // The later steps publish their states themselves, so no agent made by accident may put an
    // idle status in between.
    agent_.onCreate = nullptr;

    // Any state above idle is refused, whatever the mode; idle goes ahead in any mode.
    for (const std::uint32_t state : {3u, 2u, 5u}) {
      Publish(0, state);
      EXPECT_EQ((manager.get()->*install.run)(), E_FAIL) << called << state;
    }
    Publish(2, 1);
    EXPECT_EQ((manager.get()->*install.run)(), static_cast<HRESULT>(0x80041234)) << called;
    // Two calls are on record, the first one and the one in mode 2; the three refused states added
    // nothing.
    EXPECT_EQ(Commands(), std::vector<std::string>(2, called));
  }
}

TEST_F(AgentCommandsTest, InstallWithoutAnyStatusOrAgentFails) {
  // An agent is made but publishes nothing; the next call has its agent and makes none.
  EXPECT_EQ(manager_->Install(), E_FAIL);
  // The agent is kept even though it published nothing, which is why the second command leaves the
  // count at 1.
  EXPECT_EQ(agent_.created, 1);
  EXPECT_EQ(manager_->InstallOfflineChannel(), E_FAIL);
  EXPECT_EQ(agent_.created, 1);

  // No agent can be made at all.
  agent_.createResult = REGDB_E_CLASSNOTREG;
  ComPtr<IServiceManager2> fresh = Initialized();
  EXPECT_EQ(fresh->Install(), E_FAIL);
  EXPECT_EQ(fresh->InstallOfflineChannel(), E_FAIL);
  // The count includes failed attempts: one agent above, then one try for each command of the new
  // manager. A failed creation is not remembered, so the next command tries again.
  EXPECT_EQ(agent_.created, 3);
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
}  // namespace rlu::test
