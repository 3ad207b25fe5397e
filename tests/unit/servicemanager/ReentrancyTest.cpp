// What a client may do while a command of the service manager waits: release its last
// reference, start another command, or call in from other threads while agent events arrive;
// and a command whose agent has died while another client's agent took its place.
#include <gtest/gtest.h>
#include <olectl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "ChannelEventsRecorder.h"
#include "UpdateControlFixture.h"
#include "com/ComApartment.h"
#include "com/ModuleLock.h"
#include "servicemanager/ServiceManagerMutex.h"

namespace rlu::test {
namespace {

constexpr HRESULT kMutexNotAcquired = static_cast<HRESULT>(0x8004F103);

HRESULT SendStatus(IDispatch* sink, const wchar_t* channel, const wchar_t* text, long code = 100) {
  VARIANT arguments[3];
  arguments[0].vt = VT_BSTR;
  arguments[0].bstrVal = ::SysAllocString(text);
  arguments[1].vt = VT_I4;
  arguments[1].lVal = code;
  arguments[2].vt = VT_BSTR;
  arguments[2].bstrVal = ::SysAllocString(channel);
  DISPPARAMS parameters = {arguments, nullptr, 3, 0};
  const HRESULT hr = sink->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                                  nullptr, nullptr, nullptr);
  ::SysFreeString(arguments[0].bstrVal);
  ::SysFreeString(arguments[2].bstrVal);
  return hr;
}

class ReentrancyTest : public UpdateControlFixture {
 protected:
  // Runs `inside` once: at the agent's command `command`, or at the first pause of the command
  // when `command` is null (the pause then publishes an idle agent, so the wait ends).
  void WhileWaiting(const char* command, std::function<void()> inside) {
    auto once = std::make_shared<std::function<void()>>(std::move(inside));
    auto run = [once] {
      if (!*once) return;
      auto call = std::move(*once);
      *once = nullptr;
      call();
    };
    if (command) {
      agent_.shared.onCommand = [run, name = std::string(command)](const std::string& got) {
        if (got == name) run();
      };
    } else {
      clock_.onSleep = [this, run](std::size_t) {
        run();
        Publish(0, 1);
      };
    }
  }

  ComPtr<IConnectionPoint> ClientPoint() {
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(manager_.as(&container), S_OK);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(DIID_IChannelEvents, point.put()), S_OK);
    return point;
  }
};

using Command = std::function<HRESULT(IServiceManager2*)>;

struct WaitCase {
  const char* name;
  Command run;
  // The agent's command during which the client acts; null for the command's pause.
  const char* during;
  // The status published before the command: mode and state, or none at all.
  bool published;
  std::uint32_t mode, state;
};

const WaitCase kWaits[] = {
    {"UpdateNow in flight", [](IServiceManager2* m) { return m->UpdateNow(Bstr(L"A").get()); },
     "AgentUpdateNow", true, 0, 1},
    {"UpdateNow waiting", [](IServiceManager2* m) { return m->UpdateNow(Bstr(L"A").get()); },
     nullptr, true, 2, 2},
    {"ResetChannel in flight",
     [](IServiceManager2* m) { return m->ResetChannel(Bstr(L"A").get()); }, "AgentResetChannel",
     true, 0, 1},
    {"ResetChannel waiting", [](IServiceManager2* m) { return m->ResetChannel(Bstr(L"A").get()); },
     nullptr, true, 0, 5},
    {"CancelUpdates in flight", [](IServiceManager2* m) { return m->CancelUpdates(); },
     "AgentCancelUpdates", true, 0, 1},
    {"Install in flight", [](IServiceManager2* m) { return m->Install(); }, "AgentInstall", true, 0,
     1},
    {"InstallOfflineChannel in flight",
     [](IServiceManager2* m) { return m->InstallOfflineChannel(); }, "AgentInstallOfflineChannel",
     true, 0, 1},
    {"ApplicationExit in flight", [](IServiceManager2* m) { return m->ApplicationExit(); },
     "AgentApplicationExit", true, 0, 1},
    {"ApplicationExit waiting for a new agent",
     [](IServiceManager2* m) { return m->ApplicationExit(); }, nullptr, false, 0, 0},
};

TEST_F(ReentrancyTest, ALastReleaseFromInsideTakesEffectWhenTheCommandHasReturned) {
  for (const WaitCase& c : kWaits) {
    SCOPED_TRACE(c.name);
    manager_ = Initialized();
    ASSERT_TRUE(manager_);
    if (c.published) {
      Publish(c.mode, c.state);
    } else {
      Withdraw();
    }
    agent_.shared.destroyed = 0;
    const unsigned long instances = service_manager_mutex::InstanceCount();
    IServiceManager2* raw = manager_.detach();
    bool released = false;
    WhileWaiting(c.during, [&] {
      // The client's only reference goes, as a window closing during the wait would drop it.
      EXPECT_NE(raw->Release(), 0u);
      released = true;
      EXPECT_EQ(service_manager_mutex::InstanceCount(), instances);
      EXPECT_GT(module::LockCount(), 0);
      EXPECT_EQ(agent_.shared.destroyed, 0);
    });
    EXPECT_EQ(c.run(raw), S_OK);
    EXPECT_TRUE(released);
    EXPECT_EQ(service_manager_mutex::InstanceCount(), instances - 1);
    EXPECT_EQ(agent_.shared.destroyed, 1);
    agent_.shared.onCommand = nullptr;
    clock_.onSleep = nullptr;
  }
}

TEST_F(ReentrancyTest, ACommandFromInsideAnotherIsRefusedAtOnceExceptACancelDuringAnUpdate) {
  const struct {
    const char* name;
    Command run;
    HRESULT expected;
    const char* reaches;  // the agent command it sends, or null
  } nested[] = {
      {"UpdateNow", [](IServiceManager2* m) { return m->UpdateNow(Bstr(L"B").get()); },
       kMutexNotAcquired, nullptr},
      {"ResetChannel", [](IServiceManager2* m) { return m->ResetChannel(Bstr(L"B").get()); },
       kMutexNotAcquired, nullptr},
      {"Install", [](IServiceManager2* m) { return m->Install(); }, kMutexNotAcquired, nullptr},
      {"InstallOfflineChannel", [](IServiceManager2* m) { return m->InstallOfflineChannel(); },
       kMutexNotAcquired, nullptr},
      {"ApplicationExit", [](IServiceManager2* m) { return m->ApplicationExit(); },
       kMutexNotAcquired, nullptr},
      {"CancelUpdates", [](IServiceManager2* m) { return m->CancelUpdates(); }, S_OK,
       "AgentCancelUpdates(0)"},
  };
  // Another service manager of the process, on the same thread: the mutex would let it in too.
  const ComPtr<IServiceManager2> other = Initialized();
  ASSERT_TRUE(other);
  for (const char* during : {"AgentUpdateNow", static_cast<const char*>(nullptr)}) {
    for (const auto& inner : nested) {
      for (IServiceManager2* target : {manager_.get(), other.get()}) {
        SCOPED_TRACE(std::string(inner.name) + (during ? " in flight" : " waiting") +
                     (target == manager_.get() ? "" : " on another object"));
        Publish(during ? 0 : 2, during ? 1 : 2);
        agent_.shared.commands.clear();
        std::vector<std::string> sentInside;
        WhileWaiting(during, [&] {
          const std::size_t before = Commands().size();
          EXPECT_EQ(inner.run(target), inner.expected);
          sentInside.assign(Commands().begin() + before, Commands().end());
        });
        EXPECT_EQ(UpdateNow(L"A"), S_OK);
        EXPECT_EQ(sentInside, inner.reaches ? std::vector<std::string>{inner.reaches}
                                            : std::vector<std::string>{});
        // The outer command goes out once, as it would have without the nested one.
        EXPECT_EQ(std::count(Commands().begin(), Commands().end(), "AgentUpdateNow(A,1)"), 1);
        agent_.shared.onCommand = nullptr;
        clock_.onSleep = nullptr;
      }
    }
  }
  // Nothing is left marked as running.
  Publish(0, 1);
  EXPECT_EQ(manager_->ResetChannel(Bstr(L"C").get()), S_OK);
  EXPECT_EQ(other->Install(), S_OK);
}

TEST_F(ReentrancyTest, EventsReachEverySinkInOrderDuringTheWaitWhileASinkTriesToNest) {
  Publish(0, 1);
  ASSERT_EQ(UpdateNow(L"A"), S_OK);
  const ComPtr<IDispatch> agentSink = agent_.lastSource->Sink();
  ASSERT_TRUE(agentSink);
  const ComPtr<IConnectionPoint> point = ClientPoint();
  std::vector<ComPtr<ChannelEventsRecorder>> clients;
  for (int i = 0; i < 3; ++i) {
    ComPtr<IDispatch> made;
    ASSERT_EQ(ChannelEventsRecorder::Create(&made), S_OK);
    clients.emplace_back(static_cast<ChannelEventsRecorder*>(made.get()));
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(made.get(), &cookie), S_OK);
  }
  // The first client answers the first status by starting an update of its own.
  std::vector<HRESULT> nestedAnswers;
  clients[0]->onInvoke = [&] { nestedAnswers.push_back(UpdateNow(L"B")); };

  Publish(2, 2);
  agent_.shared.commands.clear();
  clock_.onSleep = [&](std::size_t sleeps) {
    if (sleeps == 1) {
      EXPECT_EQ(SendStatus(agentSink.get(), L"A", L"one"), S_OK);
      EXPECT_EQ(SendStatus(agentSink.get(), L"A", L"two"), S_OK);
    } else {
      Publish(0, 1);
    }
  };
  EXPECT_EQ(UpdateNow(L"A"), S_OK);
  EXPECT_EQ(nestedAnswers, (std::vector<HRESULT>{kMutexNotAcquired, kMutexNotAcquired}));
  EXPECT_EQ(Commands(), (std::vector<std::string>{"AgentCancelUpdates(0)", "AgentUpdateNow(A,1)"}));
  EXPECT_EQ(clock_.slept.size(), 2u);
  for (const auto& client : clients) {
    EXPECT_EQ(client->calls,
              (std::vector<std::string>{"ChannelStatus(A,one)", "ChannelStatus(A,two)"}));
  }
}

TEST_F(ReentrancyTest, AClientOfAMultithreadedApartmentCallsInWhileAStormOfEventsArrives) {
  Publish(0, 1);
  ASSERT_EQ(UpdateNow(L"A"), S_OK);
  const ComPtr<IDispatch> agentSink = agent_.lastSource->Sink();
  ASSERT_TRUE(agentSink);
  ComPtr<IConnectionPoint> point = ClientPoint();
  constexpr int kSinks = 8;
  constexpr int kEvents = 5000;
  std::vector<ComPtr<ChannelEventsRecorder>> clients;
  for (int i = 0; i < kSinks; ++i) {
    ComPtr<IDispatch> made;
    ASSERT_EQ(ChannelEventsRecorder::Create(&made), S_OK);
    clients.emplace_back(static_cast<ChannelEventsRecorder*>(made.get()));
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(made.get(), &cookie), S_OK);
  }

  std::atomic<bool> stormOver{false};
  // Both threads start together, so that the storm meets the client's calls.
  std::atomic<int> started{0};
  const auto startTogether = [&] {
    ++started;
    while (started.load() < 2) std::this_thread::yield();
  };
  long passes = 0;
  // The client's thread: sinks come and go, references are taken and given back, the status is
  // asked, each as fast as it can while the events arrive.
  std::thread client([&] {
    const ComApartment apartment(COINIT_MULTITHREADED);
    IServiceManager2* manager = manager_.get();
    startTogether();
    while (!stormOver.load()) {
      std::vector<DWORD> cookies;
      for (int i = 0; i < 6; ++i) {
        ComPtr<IDispatch> passing;
        if (FAILED(ChannelEventsRecorder::Create(&passing))) break;
        DWORD cookie = 0;
        if (point->Advise(passing.get(), &cookie) == S_OK) cookies.push_back(cookie);
        for (int j = 0; j < 20; ++j) {
          manager->AddRef();
          manager->Release();
        }
      }
      for (const DWORD cookie : cookies) EXPECT_EQ(point->Unadvise(cookie), S_OK);
      long busy = 0;
      manager->UpdateNowBusy(&busy);
      ++passes;
    }
  });
  // The agent's side: events arrive on a thread of their own, one after the other.
  std::thread events([&] {
    const ComApartment apartment(COINIT_MULTITHREADED);
    startTogether();
    for (int i = 0; i < kEvents; ++i) {
      const std::wstring text = L"step " + std::to_wstring(i);
      EXPECT_EQ(SendStatus(agentSink.get(), L"A", text.c_str()), S_OK);
    }
    EXPECT_EQ(SendStatus(agentSink.get(), L"", L"done", 15522), S_OK);
    stormOver = true;
  });
  events.join();
  client.join();

  EXPECT_GT(passes, 0);
  std::vector<std::string> expected;
  for (int i = 0; i < kEvents; ++i) expected.push_back("ChannelStatus(A,step " + std::to_string(i) + ")");
  expected.push_back("ChannelUpdatesComplete(done)");
  for (const auto& c : clients) EXPECT_EQ(c->calls, expected);
  EXPECT_EQ(point->Unadvise(kSinks + 1), CONNECT_E_NOCONNECTION);
  // No count lost or doubled on the way: the last references free the manager and leave each
  // sink with the test's own.
  const unsigned long instances = service_manager_mutex::InstanceCount();
  point = nullptr;
  manager_ = nullptr;
  EXPECT_EQ(service_manager_mutex::InstanceCount(), instances - 1);
  for (const auto& c : clients) EXPECT_EQ(c->refCount(), 1u);
}

TEST_F(ReentrancyTest, ACommandToADeadAgentReachesTheAgentAnotherClientStarted) {
  const ComPtr<IConnectionPoint> point = ClientPoint();
  ComPtr<IDispatch> made;
  ASSERT_EQ(ChannelEventsRecorder::Create(&made), S_OK);
  const ComPtr<ChannelEventsRecorder> client(static_cast<ChannelEventsRecorder*>(made.get()));
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(made.get(), &cookie), S_OK);
  Publish(0, 1);
  ASSERT_EQ(UpdateNow(L"A"), S_OK);
  const ComPtr<FakeNotifySource> deadSource = agent_.lastSource;

  // The agent's process died; another client's agent runs already and published its status, so
  // the status and window say nothing is amiss. Only the calls answer that the server is gone.
  for (const char* command : {"AgentUpdateNow", "AgentResetChannel", "AgentCancelUpdates"}) {
    agent_.shared.answers[command] = RPC_E_SERVER_DIED_DNE;
  }
  agent_.onCreate = [&] { agent_.shared.answers.clear(); };
  agent_.shared.commands.clear();
  ASSERT_EQ(UpdateNow(L"B"), S_OK);
  EXPECT_EQ(agent_.created, 2);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"AgentUpdateNow(B,1)", "AgentUpdateNow(B,1)"}));
  // The events come from the new agent.
  EXPECT_EQ(agent_.sourcesCreated, 2);
  ASSERT_NE(agent_.lastSource.get(), deadSource.get());
  EXPECT_EQ(SendStatus(agent_.lastSource->Sink().get(), L"B", L"downloading"), S_OK);
  EXPECT_EQ(client->calls, std::vector<std::string>{"ChannelStatus(B,downloading)"});

  // Once only: an agent that answers so again is not chased further.
  agent_.shared.commands.clear();
  agent_.shared.answers["AgentResetChannel"] = RPC_E_SERVER_DIED_DNE;
  agent_.onCreate = nullptr;
  EXPECT_EQ(manager_->ResetChannel(Bstr(L"B").get()), RPC_E_SERVER_DIED_DNE);
  EXPECT_EQ(agent_.created, 3);
  EXPECT_EQ(Commands().size(), 2u);
}

}  // namespace
}  // namespace rlu::test
