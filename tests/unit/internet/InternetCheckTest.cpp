// The connection check: connect, the question on failure, and when the proxy probe runs.
#include <gtest/gtest.h>

#include "InternetCheckFixture.h"

namespace rlu::test {
namespace {

using Calls = std::vector<std::string>;
// One client serves both URLs. There is no cancel because the fake completes each request inside
// Initiate, before a wait could run out.
const Calls kProbedBothUrls = {"connect", "open",     "request", "initiate",
                               "request", "initiate", "close"};

class InternetCheckTest : public InternetCheckFixture {};

// Rests on the defaults: the fake connects with status 0, and the fixture gives Payroll the 407
// that lets the probe start.
TEST_F(InternetCheckTest, ConnectedRecordsTheConnectionAndProbesWithoutAsking) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(host.connectedCalls, 1);
  EXPECT_TRUE(prompt.questions.empty());
  EXPECT_EQ(client->calls, kProbedBothUrls);
}

// The prompt answers IDNO by default, so both runs end after the question. It keeps its questions
// across runs, hence the counts 1 and 2. The second status is negative to pin signed formatting,
// and the search text includes the two spaces after the bracket.
TEST_F(InternetCheckTest, FailedConnectAsksWithTheStatusInDecimal) {
  client->connectStatus = 12007;
  Run();
  ASSERT_EQ(prompt.questions.size(), 1u);
  EXPECT_EQ(prompt.questions[0],
            "An attempt to create an internet connection has failed. [Error code 12007]  If you "
            "are working in multi-user mode and are using a shared download directory, you may "
            "update via your LAN without an internet connection. For more information on sharing "
            "a download directory, please refer to help.\n\nDo you wish to continue?");

  client->connectStatus = -2;
  Run();
  ASSERT_EQ(prompt.questions.size(), 2u);
  EXPECT_NE(prompt.questions[1].find("[Error code -2]  If"), std::string::npos);
}

// Of the answers tried in these tests only IDYES continues. 0 is included because MessageBox
// returns it when the box cannot be shown.
TEST_F(InternetCheckTest, AnswerNoEndsWithTheStatusAndRequestsNothing) {
  for (const int answer : {IDNO, IDCANCEL, 0}) {
    // The client is shared by all three passes, so its record must be emptied for the exact
    // comparison below.
    client->calls.clear();
    client->connectStatus = 12029;
    prompt.answer = answer;
    EXPECT_EQ(Run(), 12029) << answer;
    EXPECT_EQ(client->calls, Calls{"connect"}) << answer;
    EXPECT_EQ(host.connectedCalls, 0) << answer;
  }
}

// Going on turns the result into 0 although connect gave 12029, but SetInternetConnected must not
// be called.
TEST_F(InternetCheckTest, AnswerYesProbesAndLeavesTheConnectionUnrecorded) {
  client->connectStatus = 12029;
  prompt.answer = IDYES;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(host.connectedCalls, 0);
  EXPECT_EQ(client->calls, kProbedBothUrls);
}

TEST(InternetCheckLibraryTest, MissingLibraryOrFunctionIsAFailedConnect) {
  struct Case {
    const char* path;
    int32_t status;
  } const cases[] = {
      {"C:\\no-such-folder\\Vollink.dll", ERROR_MOD_NOT_FOUND},
      {"", ERROR_MOD_NOT_FOUND},
      // A library that is there but is no internet client.
      {"C:\\windows\\system32\\kernel32.dll", ERROR_PROC_NOT_FOUND},
  };
  for (const Case& c : cases) {
    FakePrompt prompt;
    FakeTempFolder temp;
    FakeHost host;
    // A 407 channel is needed so that the run answered with yes gets past the channel search and
    // really tries to open a client.
    host.collection().channels = {"Payroll"};
    host.errors = {{"Payroll", 407}};
    InternetCheck check(InternetCheckDependencies{.openClient = [&] { return LoadVollink(c.path); },
                                                  .userMessage = &prompt,
                                                  .tempFolder = &temp,
                                                  .requestWaitMs = 30});
    // This first run is answered IDNO, so the load error comes back as if it were a connect
    // status.
    EXPECT_EQ(check.Run(host), c.status) << c.path;
    ASSERT_EQ(prompt.questions.size(), 1u) << c.path;
    EXPECT_NE(prompt.questions[0].find("[Error code " + std::to_string(c.status) + "]"),
              std::string::npos);

    // Going on anyway runs a probe that cannot open a client: nothing happens, nothing breaks.
    prompt.answer = IDYES;
    EXPECT_EQ(check.Run(host), 0) << c.path;
    // One call over two runs: the run answered no never asked for the folder, and the second asked
    // once before finding no client.
    EXPECT_EQ(temp.calls, 1) << c.path;
  }
}

}  // namespace
}  // namespace rlu::test
