// The scenario format: what a good file gives, and a clear line-numbered error for a bad one.
#include <gtest/gtest.h>

#include "Placeholders.h"
#include "Scenario.h"

namespace rld {
namespace {

TEST(Scenario, ReadsSettingsStartStepsAndCommands) {
  // Line ends are mixed on purpose, \r\n and \n, and comments stand both on a line of their own
  // and after a step. Settings come before the first section.
  const std::string text =
      "# an ordinary run\r\n"
      "watchdog 30000\n"
      "status-names Test_Section Test_Mutex\n"
      "log \"C:\\logs\\agent log.txt\"\n"
      "[start]\n"
      "status state=1 mode=0 agent=\"9.9\"\n"
      "[AgentUpdateNow]\n"
      "result 0x8004F100\n"
      "cancel-pending\n"
      "status mode=1 state=3 version=$version flavor=$flavor channel=\"Tarn 0\"  # busy\n"
      "after 25 event 1 $channel 100 \"Downloading $channel\"\n"
      "after 5 event 2 2003\n"
      "event 7 \"12\" 12 -3\n"
      "pending Tax 1\n"
      "running Tax off\n"
      "vanish\n";
  ScenarioError error;
  const std::optional<Scenario> scenario = ParseScenario(text, &error);
  ASSERT_TRUE(scenario) << error.line << ": " << error.message;
  EXPECT_EQ(scenario->watchdogMs, 30000u);
  EXPECT_EQ(scenario->statusSection, "Test_Section");
  EXPECT_EQ(scenario->statusMutex, "Test_Mutex");
  EXPECT_EQ(scenario->logPath, "C:\\logs\\agent log.txt");
  ASSERT_EQ(scenario->start.size(), 1u);
  EXPECT_EQ(scenario->start[0].status.agent, "9.9");

  const CommandScript& update = scenario->commands.at("AgentUpdateNow");
  // The code does not fit a signed 32-bit number, so the expected value is cast and becomes the
  // negative HRESULT with the same bits.
  EXPECT_EQ(update.result, static_cast<HRESULT>(0x8004F100));
  EXPECT_TRUE(update.cancelPending);
  // Only status, the three events, pending, running and vanish are steps; result and
  // cancel-pending belong to the command as a whole.
  ASSERT_EQ(update.steps.size(), 7u);
  EXPECT_EQ(update.steps[0].status.channel, "Tarn 0");
  // Parsing leaves placeholders as written, since their values come from the command's arguments.
  EXPECT_EQ(update.steps[0].status.version, "$version");
  // A field the line does not name stays unset, which is different from one set to an empty text.
  EXPECT_FALSE(update.steps[0].status.agent);

  const Step& status = update.steps[1];
  // The prefix `after 25` becomes the delay of the step on the same line and is no step of its
  // own.
  EXPECT_EQ(status.delayMs, 25u);
  EXPECT_EQ(status.dispid, 1);
  ASSERT_EQ(status.arguments.size(), 3u);
  EXPECT_FALSE(status.arguments[0].isLong);
  EXPECT_TRUE(status.arguments[1].isLong);
  EXPECT_EQ(status.arguments[1].value, 100);
  EXPECT_EQ(status.arguments[2].text, "Downloading $channel");

  // Event 2 takes a channel even when it looks like a number; other events type by spelling.
  ASSERT_EQ(update.steps[2].arguments.size(), 1u);
  EXPECT_FALSE(update.steps[2].arguments[0].isLong);
  const Step& other = update.steps[3];
  ASSERT_EQ(other.arguments.size(), 3u);
  // The quotes decide: "12" stays text, while the bare 12 and -3 become numbers.
  EXPECT_FALSE(other.arguments[0].isLong);
  EXPECT_TRUE(other.arguments[1].isLong);
  EXPECT_EQ(other.arguments[2].value, -3);

  EXPECT_EQ(update.steps[4].kind, StepKind::Pending);
  // The two steps spell their flag differently, 1 or 0 for pending and on or off for running, but
  // both end up in the same field.
  EXPECT_TRUE(update.steps[4].flag);
  EXPECT_EQ(update.steps[5].kind, StepKind::Running);
  EXPECT_FALSE(update.steps[5].flag);
  EXPECT_EQ(update.steps[6].kind, StepKind::Vanish);
  // A command the file does not mention has no entry at all, not an empty script.
  EXPECT_EQ(scenario->commands.count("AgentInstall"), 0u);
}

TEST(Scenario, RefusesBadLinesWithTheirNumber) {
  // The same word can be right in one place and wrong in another: `status` is no setting before
  // the first section, and `result` is no step under [start]. A repeated section is reported at
  // its second heading. The mode 4294967296 is 2^32, one more than 32 bits can hold.
  const struct {
    const char* text;
    // Counted from 1, with section headings included.
    int line;
    // Only a part of the message, so the wording around it may change without breaking the test.
    const char* says;
  } kCases[] = {
      {"[AgentUpdateNow]\nbogus\n", 2, "unknown step 'bogus'"},
      {"[AgentUpdateNow]\n[AgentUpdateNow]\n", 2, "appears twice"},
      {"[AgentUpdate]\n", 1, "unknown section [AgentUpdate]"},
      {"status state=1\n", 1, "unknown setting 'status'"},
      {"watchdog 0\n", 1, "watchdog takes"},
      {"[start]\nresult S_OK\n", 2, "unknown step 'result'"},
      {"[AgentInstall]\nresult nonsense\n", 2, "result takes one HRESULT"},
      {"[AgentInstall]\nstatus\n", 2, "at least one field"},
      {"[AgentInstall]\nstatus colour=red\n", 2, "status fields are"},
      {"[AgentInstall]\nstatus state=busy\n", 2, "state takes a number"},
      {"[AgentInstall]\nstatus mode=4294967296\n", 2, "mode takes a number"},
      {"[AgentInstall]\nevent 1 A B C\n", 2, "event 1 takes a channel, a code and a text"},
      {"[AgentInstall]\nevent 1 A 5\n", 2, "event 1 takes"},
      {"[AgentInstall]\nevent 2\n", 2, "event 2 takes a channel"},
      {"[AgentInstall]\nevent x\n", 2, "event takes a dispid"},
      {"[AgentInstall]\nafter 10\n", 2, "after takes milliseconds and a step"},
      {"[AgentInstall]\nafter -1 vanish\n", 2, "after takes"},
      {"[AgentInstall]\npending A yes\n", 2, "pending takes a channel and 1 or 0"},
      {"[AgentInstall]\nrunning A 1\n", 2, "running takes a channel and on or off"},
      {"[AgentInstall]\nevent 2 \"open\n", 2, "not closed"},
      {"[AgentInstall]\nevent 2 $chanel\n", 2, "unknown placeholder"},
      {"[AgentInstall] extra\n", 1, "nothing may follow"},
  };
  for (const auto& c : kCases) {
    // Made anew for each case, so a line or message left by the case before cannot satisfy the
    // checks.
    ScenarioError error;
    EXPECT_FALSE(ParseScenario(c.text, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.says), std::string::npos) << c.text << " -> " << error.message;
  }
}

TEST(Placeholders, AreFilledFromTheCommand) {
  CommandArguments args;
  args.version = 17;
  args.flavor = "tilk";
  args.appPath = "C:\\RL";
  args.channel = "A~B";
  args.mode = 3;
  // A doubled dollar sign gives a single one, so $$5 comes out as $5, and the comma after $appPath
  // ends the name without being swallowed.
  EXPECT_EQ(FillPlaceholders("$channel for $flavor $version in $appPath, mode $mode, $$5", args),
            "A~B for tilk 17 in C:\\RL, mode 3, $5");
  EXPECT_EQ(FillNumber("$version", args), 17);
  EXPECT_EQ(FillNumber("$mode", args), 3);
  // A long has 32 bits on Windows, so this hexadecimal number must wrap to a negative one instead
  // of being refused or cut to the largest long.
  EXPECT_EQ(FillNumber("0x8004F100", args), static_cast<long>(0x8004F100));
  EXPECT_EQ(FillNumber("-2", args), -2);
}

}  // namespace
}  // namespace rld
