// `rlsvc update`, `install` and `status` as processes, against the registered service manager and
// the real agent program playing a scenario. The agent uses the machine-wide window and status
// names, and one agent process serves everyone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AgentProgram.h"
#include "ScratchRegistry.h"
#include "TempDir.h"
#include "ToolRun.h"

namespace rlsvc::test {
namespace {

using nlohmann::json;

// Bounds the wait for an agent to end, both before and after a test.
constexpr DWORD kAgentDeadlineMs = 20000;
constexpr char kScenarioKey[] = "Software\\Brenik\\RLUpdate\\RLDAgent";

// Since one agent serves the whole machine, each test begins and ends with no agent running. In
// between, UseScenario sets what the agent will play, the tool is run, and AgentWasAsked looks up
// in the agent's log which calls reached it.
class RlsvcUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    // An agent left by an earlier program must not serve this test with its scenario.
    rld::test::AgentProcess earlier;
    if (earlier.found()) {
      // A fatal failure in SetUp makes the framework skip the test body.
      ASSERT_TRUE(earlier.waitForExit(kAgentDeadlineMs));
    }
  }

  // Also called directly between the cases of one test and then again by the framework, so it has
  // to bear repetition; resetting an empty scenario_ does nothing.
  void TearDown() override {
    // The agent ends once its last client has gone and its scenario is played.
    rld::test::AgentProcess agent;
    if (agent.found()) {
      // Not fatal, so that scenario_ is let go even when the agent overruns, and never before the
      // wait is over.
      EXPECT_TRUE(agent.waitForExit(kAgentDeadlineMs)) << "the agent did not end";
    }
    scenario_.reset();
  }

  // A fatal failure leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
  // as well.
  void UseScenario(const std::string& body) {
    const std::string path = installation_.file("agent.scenario");
    ASSERT_TRUE(rlu::test::WriteFileText(path, "watchdog 60000\nlog " + LogFile() + "\n" + body));
    scenario_.emplace(HKEY_CURRENT_USER, kScenarioKey, "Scenario");
    scenario_->SetString(path);
  }

  std::string LogFile() const { return installation_.file("agent.log"); }
  // Searches the whole log for a piece of text, so entries of an earlier run would match too; a
  // test with several runs deletes the log between them.
  bool AgentWasAsked(const std::string& command) const {
    return rlu::test::ReadFileText(LogFile()).find(command) != std::string::npos;
  }

  TestInstallation installation_;
  // Stays empty in a test that sets no scenario, and the registry value is then left alone.
  std::optional<rlu::test::SavedValue> scenario_;
};

// Each bracketed name is the agent call whose steps follow. The update leaves RLTax pending and
// the install clears it. AgentInstall must stay the last section, because another test cuts the
// text there to put in its own.
constexpr char kOrdinaryRun[] =
    "[AgentUpdateNow]\n"
    "status mode=1 state=3 version=$version flavor=$flavor channel=RLTax\n"
    "after 30 event 1 RLTax 100 \"Downloading tax forms\"\n"
    "after 30 event 2 RLTax\n"
    "pending RLTax 1\n"
    "after 20 status mode=0 state=1 channel=\"\"\n"
    "event 1 \"\" 15522 \"All updates complete\"\n"
    "[AgentInstall]\n"
    "pending RLTax 0\n";

TEST_F(RlsvcUpdateTest, ACompletedRunIsInstalledWithJsonEventsAndASummary) {
  ASSERT_NO_FATAL_FAILURE(UseScenario(kOrdinaryRun));
  // A channel named twice, in any case, is asked for once.
  const ToolResult run =
      RunTool(installation_.with({"update", "rltax", "RLTAX", "RLTax", "--install", "--json"}));
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<json> lines = JsonLines(run.out);
  // Fatal, because the lines below index all four: three events, then the summary.
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0]["event"], "ChannelStatus");
  EXPECT_EQ(lines[0]["channel"], "RLTax");
  EXPECT_EQ(lines[0]["text"], "Downloading tax forms");
  EXPECT_EQ(lines[1]["event"], "ChannelDownloadComplete");
  EXPECT_EQ(lines[1]["finished"], 1);
  EXPECT_EQ(lines[1]["channels"], 1);
  EXPECT_EQ(lines[2]["event"], "ChannelUpdatesComplete");
  const json& summary = lines[3];
  EXPECT_EQ(summary["summary"], true);
  EXPECT_EQ(summary["completed"], true);
  EXPECT_EQ(summary["install"], "0x00000000");
  // The update set this to pending, so false shows that the summary was taken after the install.
  EXPECT_EQ(summary["pending"][0]["installPending"], false);
  EXPECT_EQ(summary["exitCode"], 0);
  EXPECT_EQ(summary["channels"], json::array({"RLTax"}));
  // The log separates fields by tabs. The channel appears in the guide's spelling although it was
  // first given as rltax.
  EXPECT_TRUE(AgentWasAsked("AgentUpdateNow\t26\t" + installation_.flavor() + "\t" + kAppPath +
                            "\tRLTax\t"));
  EXPECT_TRUE(AgentWasAsked("AgentInstall"));
  EXPECT_TRUE(AgentWasAsked("AgentApplicationExit"));
}

TEST_F(RlsvcUpdateTest, ARefusedRunInstallsNothingAndExitsByItsResult) {
  // Two of the codes have exit code 4 of their own; the others end in the general 1. The hresult
  // is expected in hexadecimal even where the scenario gives a name.
  const struct {
    const char* result;
    long exitCode;
    const char* hresult;
  } cases[] = {
      {"E_ACCESSDENIED", 1, "0x80070005"},
      {"0x8004F101", 4, "0x8004F101"},
      {"0x8004F103", 4, "0x8004F103"},
      // A code without a text of ours is described by the system's message table.
      {"0x80070002", 1, "0x80070002"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.result);
    ASSERT_NO_FATAL_FAILURE(
        UseScenario(std::string("[AgentUpdateNow]\nresult ") + test.result + "\n"));
    // --install is given on purpose: only then does the absence of AgentInstall show that the
    // refusal stopped it.
    const ToolResult run = RunTool(installation_.with({"update", "RLTax", "--install", "--json"}));
    EXPECT_EQ(run.exitCode, test.exitCode) << run.out << run.err;
    const std::vector<json> errors = JsonLines(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    EXPECT_EQ(errors[0]["error"]["hresult"], test.hresult);
    // A missing meaning reads as empty here, so both cases fail.
    EXPECT_NE(errors[0]["error"].value("meaning", ""), "") << run.err;
    EXPECT_TRUE(AgentWasAsked("AgentUpdateNow"));
    EXPECT_FALSE(AgentWasAsked("AgentInstall"));
    EXPECT_FALSE(AgentWasAsked("AgentApplicationExit"));
    // The next case starts its own agent with its own scenario.
    TearDown();
    ::DeleteFileA(LogFile().c_str());
  }
}

TEST_F(RlsvcUpdateTest, AFailingInstallExitsByItsResultAndNamesIt) {
  // Keeps the ordinary run up to its install section, so the download succeeds and only the
  // install is refused.
  ASSERT_NO_FATAL_FAILURE(UseScenario(
      std::string(kOrdinaryRun).substr(0, std::string(kOrdinaryRun).find("[AgentInstall]")) +
      "[AgentInstall]\nresult E_ACCESSDENIED\n"));
  const ToolResult run = RunTool(installation_.with({"update", "RLTax", "--install"}));
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  // Without --json the error is plain text that names the code.
  EXPECT_NE(run.err.find("Install failed (E_ACCESSDENIED"), std::string::npos) << run.err;
  EXPECT_TRUE(AgentWasAsked("AgentInstall"));
}

TEST_F(RlsvcUpdateTest, ARunThatTimesOutIsCancelledAndNotInstalled) {
  // No step reports completion, so the run can end only through the tool's own 2 s timeout. The
  // idle status comes only in answer to the cancel call.
  ASSERT_NO_FATAL_FAILURE(
      UseScenario("[AgentUpdateNow]\n"
                  "status mode=1 state=3 version=$version flavor=$flavor channel=RLTax\n"
                  "after 30 event 1 RLTax 100 \"Downloading tax forms\"\n"
                  "[AgentCancelUpdates]\n"
                  "cancel-pending\n"
                  "status mode=0 state=1 channel=\"\"\n"));
  const ToolResult run =
      RunTool(installation_.with({"update", "RLTax", "--install", "--timeout", "2"}));
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("did not complete within 2 s"), std::string::npos) << run.err;
  // Starting the agent is announced before UpdateNow, which may take a while.
  EXPECT_EQ(run.out.find("starting the update agent"), 0u) << run.out;
  EXPECT_TRUE(AgentWasAsked("AgentCancelUpdates"));
  EXPECT_FALSE(AgentWasAsked("AgentInstall"));
}

// Sets no scenario and asks for no update, so the agent has to report itself idle.
TEST_F(RlsvcUpdateTest, StatusReportsTheAgentVersionAndIdleness) {
  const ToolResult run = RunTool(installation_.with({"status", "--json"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<json> lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 1u);
  // A fixed text that has to follow the agent's version whenever that changes.
  EXPECT_EQ(lines[0]["agentVersion"], "12.0.3004.7");
  EXPECT_EQ(lines[0]["busy"], false);
}

}  // namespace
}  // namespace rlsvc::test
