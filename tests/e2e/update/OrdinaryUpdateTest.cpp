// The ordinary road of an update through the registered service manager: the internet check over
// the internet client stand-in, the updater library's question, the agent program's events to two
// client sinks, what the channels say afterwards, the install, the application's exit and the
// agent ending by itself once the client lets go.
#include <gtest/gtest.h>
#include <objbase.h>
#include <ocidl.h>

#include <future>
#include <string>
#include <vector>

#include "AgentUpdateTest.h"
#include "ChannelEventsRecorder.h"
#include "InstalledUpdaterLibrary.h"
#include "MessageBoxAnswerer.h"
#include "ProgramRun.h"
#include "ScopedEnvironment.h"
#include "com/Bstr.h"

namespace rlu::test {
namespace {

// Channels of these tests' own: their install-info classes and pending flags are machine-wide.
constexpr char kTax[] = "E2eRoadTax";
constexpr char kPayroll[] = "E2eRoadPayroll";
constexpr HRESULT kInternetRefused = static_cast<HRESULT>(0x80040000);

// The lines of a text file, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

class OrdinaryUpdateTest : public AgentUpdateTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AgentUpdateTest::SetUp());
    product_.WriteGuide(std::string("<SERVICE NAME=\"") + kTax +
                        "\" TARGET=\"tx\" SOURCE_FG=\"http://updates.example/rl/tax/\"/>\n"
                        "<SERVICE NAME=\"" +
                        kPayroll +
                        "\" TARGET=\"pr\" SOURCE_FG=\"https://secure.example/rl/payroll/\"/>\n");
    ASSERT_EQ(RunProgram("regsvr32.exe /s /n /i:\"" + std::string(kTax) + "," + kPayroll + "\" \"" +
                         InstallInfoDll() + "\""),
              0);
  }

  void TearDown() override {
    AgentUpdateTest::TearDown();
    RunProgram("regsvr32.exe /s /u /n /i:\"" + std::string(kTax) + "," + kPayroll + "\" \"" +
               InstallInfoDll() + "\"");
    for (const char* channel : {kTax, kPayroll}) {
      ::RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\Brenik\\RLUpdate\\InstallPending",
                           channel);
    }
  }

  static std::string InstallInfoDll() { return ThisModuleFolder() + "RLDInstallInfo.dll"; }

  // The agent plays `body` and logs every command it receives.
  void UseScenario(const std::string& body) {
    AgentUpdateTest::UseScenario("log " + AgentLog() + "\n" + body);
  }
  std::string AgentLog() const { return product_.data().file("agent.log"); }
  // The commands the agent received, without their arguments.
  std::vector<std::string> AgentCommands() const {
    std::vector<std::string> commands;
    for (const std::string& line : Lines(ReadFileText(AgentLog())))
      commands.push_back(line.substr(0, line.find('\t')));
    return commands;
  }

  void CreateManager() {
    ASSERT_NO_FATAL_FAILURE(NewManager());
    // A first load answers a success code of its own.
    ASSERT_TRUE(SUCCEEDED(manager_->Initialize(kVersion, BstrFromAnsi(product_.flavor()).get(),
                                               Bstr(kAppPath).get())));
  }

  // The channel's update folder, made if missing.
  std::string UpdateFolder(const char* channel) {
    Bstr download;
    EXPECT_EQ(manager_->ChannelDownloadDir(BstrFromAnsi(channel).get(), download.put()), S_OK);
    const std::string folder = Narrow(download.get()) + ".update\\";
    ::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    return folder;
  }

  long InstallPending(const char* channel) {
    long pending = 12345;
    EXPECT_EQ(manager_->InstallPending(BstrFromAnsi(channel).get(), &pending), S_OK);
    return pending;
  }
  std::string NewData(const char* channel) {
    Bstr date;
    EXPECT_EQ(manager_->NewData(BstrFromAnsi(channel).get(), date.put()), S_OK);
    return Narrow(date.get());
  }
};

// A client sink advised on the service manager's IChannelEvents, signalling its own event when
// the run is complete.
struct ClientSink {
  explicit ClientSink(const ComPtr<IServiceManager2>& manager)
      : complete(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(manager.as(&container), S_OK);
    if (!container) return;
    EXPECT_EQ(container->FindConnectionPoint(DIID_IChannelEvents, point.put()), S_OK);
    EXPECT_EQ(ChannelEventsRecorder::Create(&made, complete.get()), S_OK);
    if (point && made) {
      EXPECT_EQ(point->Advise(made.get(), &cookie), S_OK);
    }
  }
  const std::vector<std::string>& calls() const {
    return static_cast<ChannelEventsRecorder*>(made.get())->calls;
  }
  void Unadvise() {
    if (cookie) {
      EXPECT_EQ(point->Unadvise(cookie), S_OK);
    }
    cookie = 0;
  }

  UniqueHandle complete;
  ComPtr<IConnectionPoint> point;
  ComPtr<IDispatch> made;
  DWORD cookie = 0;
};

TEST_F(OrdinaryUpdateTest, ARunGoesFromTheInternetCheckToTheInstallAndTheAgentsEnd) {
  // Connected; the updater library asks for its own update first.
  const ScopedEnvironment connect("VOLLINK_CONNECT_STATUS", nullptr);
  const InstalledUpdaterLibrary updater;
  SavedValue force(HKEY_CURRENT_USER, "Software\\Brenik\\RLUpdate\\TarnUpdate", "ForceApply");
  force.SetDword(1);
  ASSERT_NO_FATAL_FAILURE(
      UseScenario(std::string("[AgentUpdateNow]\n") +
                  "status mode=1 state=3 version=$version flavor=$flavor "
                  "channel=" +
                  kTax +
                  "\n"
                  "after 50 event 1 $channel 100 \"Downloading in mode $mode\"\n"
                  "after 20 event 2 " +
                  kTax + "\npending " + kPayroll +
                  " 1\n"
                  "after 20 status mode=0 state=1 channel=\"\"\n"
                  "event 1 \"\" 15522 \"All updates complete\"\n"
                  "[AgentInstall]\n"
                  "pending " +
                  kPayroll + " 0\n"));
  ASSERT_NO_FATAL_FAILURE(CreateManager());
  ClientSink first(manager_);
  ClientSink second(manager_);

  const std::string list = std::string(kTax) + "~" + kPayroll;
  ASSERT_EQ(manager_->UpdateNow(BstrFromAnsi(list).get()), S_OK);
  // The apartment runs while it waits: the agent's events arrive as calls into it.
  for (HANDLE complete : {first.complete.get(), second.complete.get()}) {
    DWORD index = 0;
    ASSERT_EQ(::CoWaitForMultipleHandles(0, kDeadlineMs, 1, &complete, &index), S_OK)
        << "the run did not complete";
  }
  const std::vector<std::string> expected = {"ChannelStatus(" + list + ",Downloading in mode 1)",
                                             std::string("ChannelDownloadComplete(") + kTax + ")",
                                             "ChannelUpdatesComplete(All updates complete)"};
  EXPECT_EQ(first.calls(), expected);
  EXPECT_EQ(second.calls(), expected);

  // The agent's download left new data for one channel; the other waits in its install-info.
  ASSERT_TRUE(WriteFileText(UpdateFolder(kTax) + ".NewData", "data"));
  EXPECT_NE(NewData(kTax), "");
  EXPECT_EQ(InstallPending(kTax), -1);
  EXPECT_EQ(NewData(kPayroll), "");
  EXPECT_EQ(InstallPending(kPayroll), -1);
  EXPECT_EQ(manager_->Install(), S_OK);
  EXPECT_EQ(InstallPending(kPayroll), 0);
  EXPECT_EQ(manager_->ApplicationExit(), S_OK);
  EXPECT_EQ(manager_->GoodbyKiss(), S_OK);
  first.Unadvise();
  second.Unadvise();

  const std::vector<std::string> log = Lines(ReadFileText(AgentLog()));
  ASSERT_EQ(AgentCommands(), (std::vector<std::string>{"AgentResetChannel", "AgentUpdateNow",
                                                       "AgentInstall", "AgentApplicationExit"}));
  EXPECT_NE(log[0].find("\tTarn0"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("\t" + list + "\t1"), std::string::npos) << log[1];
}

TEST_F(OrdinaryUpdateTest, NoConnectionAndNoFromTheUserCommandsNothing) {
  const ScopedEnvironment connect("VOLLINK_CONNECT_STATUS", "12029");
  ASSERT_NO_FATAL_FAILURE(UseScenario(""));
  ASSERT_NO_FATAL_FAILURE(CreateManager());
  auto answerer = std::async(std::launch::async, AnswerMessageBox, ::GetCurrentThreadId(), IDNO);
  const HRESULT result = manager_->UpdateNow(BstrFromAnsi(kTax).get());
  const SeenMessageBox seen = answerer.get();
  DropLeftoverQuit();
  EXPECT_EQ(result, kInternetRefused | 12029);
  EXPECT_EQ(seen.caption, "Update Ravenledge");
  EXPECT_NE(seen.text.find("[Error code 12029]"), std::string::npos) << seen.text;
  EXPECT_TRUE(seen.yes && seen.no && seen.closed);
  EXPECT_EQ(AgentCommands(), std::vector<std::string>{});
}

TEST_F(OrdinaryUpdateTest, AProxyErrorMakesTheCheckProbeBothServerRootsFirst) {
  const TempDir folder;
  const std::string vollinkLog = folder.file("vollink.log");
  const ScopedEnvironment connect("VOLLINK_CONNECT_STATUS", nullptr);
  const ScopedEnvironment request("VOLLINK_REQUEST", nullptr);
  const ScopedEnvironment logged("VOLLINK_LOG", vollinkLog);
  ASSERT_NO_FATAL_FAILURE(UseScenario(""));
  // The channel's last run failed with 407, as the agent leaves it in the channel file.
  product_.WriteChannelFile(std::string("[") + kPayroll + "]\r\nError=407\r\n");
  ASSERT_NO_FATAL_FAILURE(CreateManager());
  ASSERT_EQ(manager_->UpdateNow(BstrFromAnsi(kTax).get()), S_OK);

  std::vector<std::string> requests;
  std::vector<std::string> stored;
  for (const std::string& line : Lines(ReadFileText(vollinkLog))) {
    if (line.rfind("request ", 0) == 0) requests.push_back(line.substr(0, line.find(' ', 8)));
    if (line.rfind("complete ", 0) == 0) stored.push_back(line.substr(line.rfind(' ') + 1));
  }
  EXPECT_EQ(requests, (std::vector<std::string>{"request http://updates.example/",
                                                "request https://secure.example/"}));
  ASSERT_EQ(stored.size(), 2u) << ReadFileText(vollinkLog);
  for (const std::string& file : stored) {
    EXPECT_EQ(::GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file << " was kept";
  }
  const std::vector<std::string> log = Lines(ReadFileText(AgentLog()));
  ASSERT_EQ(AgentCommands(), std::vector<std::string>{"AgentUpdateNow"});
  EXPECT_NE(log[0].find(std::string("\t") + kTax + "\t1"), std::string::npos) << log[0];
}

}  // namespace
}  // namespace rlu::test
