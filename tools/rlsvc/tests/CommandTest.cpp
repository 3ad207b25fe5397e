// rlsvc run as a process against the registered service manager: its command line, its exit codes
// and what it reads and writes in a product's channel file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RluVersion.h"
#include "ToolRun.h"

namespace rlsvc::test {
namespace {

using nlohmann::json;

// Puts one space between words and none in front: {"set", "RLTax"} gives "set RLTax", and an empty
// list gives "". The separator depends on the text so far, so an empty first word leaves no trace.
// The result serves as a label in failure messages and is not run as a command line.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// One JSON document on stdout.
json Document(const ToolResult& run) {
  // A function that returns a value cannot use ASSERT, so a wrong number of lines is recorded with
  // EXPECT and the function goes on. With no lines it returns a null document instead of calling
  // front() on an empty vector; with several it returns the first, and the test has failed by
  // then.
  const std::vector<json> lines = JsonLines(run.out);
  EXPECT_EQ(lines.size(), 1u) << run.out;
  return lines.empty() ? json() : lines.front();
}

TEST(RlsvcCommandLine, HelpGoesToStdoutWithExitZero) {
  // The first element is spelled out as a vector because the type of the braced list is deduced
  // from it; the shorter elements then convert to that type.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--help"}, {"-h"}, {"/?"}, {"help"}, {"set", "--help"}}) {
    const ToolResult run = RunTool(words);
    EXPECT_EQ(run.exitCode, 0) << Joined(words);
    EXPECT_NE(run.out.find("exit codes:"), std::string::npos) << Joined(words);
    EXPECT_EQ(run.err, "") << Joined(words);
  }
}

// GoogleTest constructs a new fixture for each TEST_F, so each test has its own installation
// object and no test may count on what another one did to the channel file.
class RlsvcTest : public testing::Test {
 protected:
  TestInstallation installation_;
};

// Works by comparison: the channel file is brought to a settled state and read, the refused
// command lines are run, and the file is read again. The order matters, because a file taken
// before the second start could differ at the end without any refused command having touched it.
TEST_F(RlsvcTest, BadInvocationsExitTwoAndLeaveTheChannelFileAlone) {
  // The first start makes the channel file from the guide and the second completes what the guide
  // owns; from then on it must not change.
  ASSERT_EQ(RunTool(installation_.with({"channels"})).exitCode, 0);
  ASSERT_EQ(RunTool(installation_.with({"channels"})).exitCode, 0);
  // The guide owns the display name: any start of a service manager would put it back, so the
  // file shows whether the product was opened.
  ASSERT_EQ(RunTool(installation_.with({"set", "RLTax", "display-name", "Forms"})).exitCode, 0);
  const std::string before = rlu::test::ReadFileText(installation_.channelFile());
  // An empty text here would let the comparison at the end hold without proving anything, so the
  // test stops.
  ASSERT_NE(before, "");
  const std::string flavor = installation_.flavor();
  // The cases cover different stages: words the parser rejects, values a setting does not take,
  // channel names the product lacks, and incomplete or doubled ways of naming the product. The
  // Cyrillic value is refused while main converts the arguments. "update RLTax NoSuchChannel"
  // shows that one good name does not carry a bad one: Update looks up each name before it asks
  // the agent for anything. New cases must be ones that exit with 2 and leave stdout empty.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      installation_.with({"set", "RLTax", "always-update", "maybe"}),
      installation_.with({"set", "RLTax", "always-update", "2"}),
      installation_.with({"set", "NoSuchChannel", "always-update", "1"}),
      installation_.with({"show", "RLtaxx"}),
      installation_.with({"lock", "NoSuchChannel"}),
      installation_.with({"update", "NoSuchChannel"}),
      installation_.with({"set", "RLTax", "html-description", "payroll.htm"}),
      installation_.with({"set", "RLTax", "html-description", "javascript:alert(1)"}),
      installation_.with({"set", "RLTax", "html-description", "  "}),
      installation_.with(
          {"set", "RLTax", "display-name", "\xD0\x9D\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB3\xD0\xB8"}),
      {"help", "frobnicate"},
      {"--version", "products"},
      installation_.with({"set", "RLTax", "colour", "red"}),
      installation_.with({"set", "RLTax", "always-update"}),
      installation_.with({"set", "RLTax", "display-name", ""}),
      installation_.with({"set", "RLTax", "display-name", "two\nlines"}),
      installation_.with({"update"}),
      installation_.with({"update", "RLTax", "NoSuchChannel"}),
      installation_.with({"reset", "NoSuchChannel"}),
      installation_.with({"show", "RLTax", "--timeout", "5"}),
      installation_.with({"lock", "RLTax", "--install"}),
      installation_.with({"update", "RLTax", "--timeout", "soon"}),
      installation_.with({"channels", "--bogus"}),
      installation_.with({"channels", "--product", "26/" + flavor}),
      {"channels", "--version", "abc", "--flavor", flavor, "--app", kAppPath},
      {"channels", "--version", "41", "--flavor", flavor, "--app", kAppPath},
      {"channels", "--version", "26", "--flavor", flavor},
      {"channels", "--product", "26"},
      {"products", "--product", "26/" + flavor},
  };
  for (const std::vector<std::string>& words : cases) {
    const ToolResult run = RunTool(words);
    EXPECT_EQ(run.exitCode, 2) << Joined(words) << "\n" << run.out << run.err;
    // The reason for a refusal belongs on stderr, so a script that reads stdout gets nothing it
    // could take for a result.
    EXPECT_EQ(run.out, "") << Joined(words);
    EXPECT_NE(run.err, "") << Joined(words);
  }
  // Compared once after all cases, so a difference says that some case wrote to the file but not
  // which one.
  EXPECT_EQ(rlu::test::ReadFileText(installation_.channelFile()), before);
}

TEST_F(RlsvcTest, UsageErrorsNameTheCommandsSynopsisAndNearChannels) {
  ToolResult run = RunTool(installation_.with({"set", "RLTax", "active"}));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("usage: rlsvc set CHANNEL SETTING VALUE"), std::string::npos) << run.err;
  run = RunTool(installation_.with({"show", "RLTax", "--timeout", "5"}));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("--timeout"), std::string::npos) << run.err;
  // main adds the synopsis of the command to a parse error. This shows that the text for show,
  // which refuses --timeout here, does not bring up --install, an option it does not have either.
  EXPECT_EQ(run.err.find("--install"), std::string::npos) << run.err;
  // A fresh product: a name it does not have is refused before the first start makes the file.
  run = RunTool(installation_.with({"show", "RLtaxx"}));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("did you mean RLTax?"), std::string::npos) << run.err;
  // INVALID_FILE_ATTRIBUTES means that nothing exists at that path. Since the file would stay once
  // made, this covers the two refused runs above as well.
  EXPECT_EQ(::GetFileAttributesA(installation_.channelFile().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(RlsvcTest, InvocationsInTheFormsOfOtherToolsWork) {
  const std::string flavor = installation_.flavor();
  const std::string app = kAppPath;
  // Each case pairs a command line with a piece of text its stdout must contain. The cases share
  // one installation and run in order, so a later one sees what an earlier set wrote. Among the
  // forms covered: "--" ends the options, so that "-Tax-" is taken as a value, and --version alone
  // asks for the tool's version, while after a command it takes the product's version.
  const struct {
    std::vector<std::string> words;
    const char* out;
  } cases[] = {
      {installation_.with({"CHANNELS"}), "3 channels"},
      {installation_.with({"Show", "rltax", "--JSON"}), "\"name\":\"RLTax\""},
      {installation_.with({"show", "RLTax", "/json"}), "\"name\":\"RLTax\""},
      {{"show", "RLTax", "--version=26", "--flavor=" + flavor, "--app=" + app}, "Tax forms"},
      {{"show", "--FLAVOR", flavor, "RLTax", "/Version", "26", "--App", app}, "Tax forms"},
      {installation_.with({"set", "RLTax", "AlwaysUpdate", "YES"}),
       "RLTax: always-update is now yes"},
      {installation_.with({"set", "RLTax", "alwaysUpdate", "0", "--json"}),
       "\"setting\":\"always-update\""},
      {{"set", "--version", "26", "--flavor", flavor, "--app", app, "RLTax", "display-name", "--",
        "-Tax-"},
       "RLTax: display-name is now -Tax-"},
      {{"update", "--help"}, "usage: rlsvc update CHANNEL..."},
      {{"Help", "SET"}, "usage: rlsvc set CHANNEL SETTING VALUE"},
      {{"lock", "/?"}, "usage: rlsvc lock CHANNEL"},
      {{"--version"}, "rlsvc " RLU_VERSION_STRING " (commit " RLU_BUILD_COMMIT},
  };
  for (const auto& test : cases) {
    const ToolResult run = RunTool(test.words);
    EXPECT_EQ(run.exitCode, 0) << Joined(test.words) << "\n" << run.err;
    EXPECT_NE(run.out.find(test.out), std::string::npos) << Joined(test.words) << "\n" << run.out;
  }
  const json version = Document(RunTool({"--version", "--json"}));
  EXPECT_EQ(version["version"], RLU_VERSION_STRING);
  EXPECT_EQ(version["commit"], RLU_BUILD_COMMIT);
  EXPECT_EQ(version["buildDate"], RLU_BUILD_DATE);
}

TEST_F(RlsvcTest, TextOutsideAsciiGoesInAndComesOutWhole) {
  // "L\u00F8n" has a form in the ANSI code page; the Cyrillic name has none and is refused.
  const std::string lon = "L\xC3\xB8n";
  // A channel of that name in the UTF-8 guide is found by its ANSI name, in any case.
  std::string guide = rlu::test::ReadFileText(installation_.guideFile());
  // 16 is the length of NAME="RLPayroll": 5 for NAME=, 9 for the name and 2 for the quotes. The
  // guide has to be changed before the first run of the tool, which makes the channel file from
  // it. If the text were not found, replace would throw and the test would fail.
  guide.replace(guide.find("NAME=\"RLPayroll\""), 16, "NAME=\"" + lon + "\"");
  ASSERT_TRUE(rlu::test::WriteFileText(installation_.guideFile(), guide));
  // Asks with the capital letter (C3 98) for a name stored with the small one (C3 B8), so the
  // match needs case folding beyond ASCII. The answer must carry the name as the guide spells it.
  ToolResult found = RunTool(installation_.with({"show", "L\xC3\x98N", "--json"}));
  ASSERT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(Document(found)["name"], lon);

  ToolResult run = RunTool(installation_.with({"set", "RLTax", "display-name", lon}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The line end is part of the searched text, so a value with anything added after it would not
  // match.
  EXPECT_NE(run.out.find("RLTax: display-name is now " + lon + "\r\n"), std::string::npos)
      << run.out;
  run = RunTool(installation_.with({"set", "RLTax", "html-description", "C:\\" + lon + ".htm"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = RunTool(installation_.with({"show", "RLTax", "--json"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Document(run)["htmlDescription"], "C:\\" + lon + ".htm");

  const std::string taxes = "\xD0\x9D\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB3\xD0\xB8";
  // Here --json comes after the text that cannot be converted. Conversion stops at that text, so
  // main looks for --json in the raw arguments itself, and the error still comes out as JSON.
  run = RunTool(installation_.with({"set", "RLTax", "html-description", "C:\\" + taxes, "--json"}));
  EXPECT_EQ(run.exitCode, 2);
  const std::vector<json> errors = JsonLines(run.err);
  ASSERT_EQ(errors.size(), 1u) << run.err;
  EXPECT_NE(errors[0]["error"]["message"].get<std::string>().find("ANSI code page"),
            std::string::npos);
  // The earlier value must still be there: the refused text was neither stored nor replaced by
  // question marks.
  EXPECT_EQ(Document(RunTool(installation_.with({"show", "RLTax", "--json"})))["htmlDescription"],
            "C:\\" + lon + ".htm");
}

TEST_F(RlsvcTest, ErrorsAreJsonOnStderrWithTheirExitCode) {
  const ToolResult run =
      RunTool(installation_.with({"set", "RLTax", "always-update", "maybe", "--json"}));
  // The parse fails on --bogus, so the parsed options cannot be relied on for the output form;
  // main asks AsksForJson about the words instead.
  const ToolResult early = RunTool({"--bogus", "--json"});
  EXPECT_EQ(early.exitCode, 2);
  ASSERT_EQ(JsonLines(early.err).size(), 1u) << early.err;
  EXPECT_EQ(run.exitCode, 2);
  const std::vector<json> lines = JsonLines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_EQ(lines[0]["error"]["exitCode"], 2);
  EXPECT_NE(lines[0]["error"]["message"].get<std::string>().find("maybe"), std::string::npos);
}

TEST_F(RlsvcTest, SetWritesEverySettingThatShowReadsBack) {
  const struct {
    const char* setting;
    const char* value;
    const char* key;
    json expected;
    // Null marks a setting the guide does not own. For display-name, set answers "Forms and
    // tables" but the next process shows "Tax forms", because a start puts the guide's name back.
    json guides;  // what a new start shows for a value the service guide owns
  } cases[] = {
      {"active", "no", "active", false, nullptr},
      {"hidden", "Yes", "hidden", true, nullptr},
      {"foreground", "false", "foreground", false, nullptr},
      {"background", "TRUE", "background", true, nullptr},
      {"always-update", "yes", "alwaysUpdate", true, nullptr},
      {"always-update", "0", "alwaysUpdate", false, nullptr},
      {"display-name", "Forms and tables", "displayName", "Forms and tables", "Tax forms"},
      {"html-description", "C:\\Docs\\tax forms.htm", "htmlDescription", "C:\\Docs\\tax forms.htm",
       nullptr},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.setting) + " " + test.value);
    // The channel is given as "rltax" while the answer must say "RLTax": the tool reports the
    // listed name, not the typed one.
    const ToolResult set =
        RunTool(installation_.with({"set", "rltax", test.setting, test.value, "--json"}));
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const json answer = Document(set);
    EXPECT_EQ(answer["channel"], "RLTax");
    EXPECT_EQ(answer["value"], test.expected);
    EXPECT_EQ(answer["guideOwned"], !test.guides.is_null());
    // A new process reads what the channel file says.
    const ToolResult show = RunTool(installation_.with({"show", "RLTax", "--json"}));
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const json channel = Document(show);
    EXPECT_EQ(channel["name"], "RLTax");
    // For active the expected value is the one just set, false; for display-name it is the
    // guide's. The two always-update cases run one after the other, so the second also shows that
    // a yes can be turned back to no.
    EXPECT_EQ(channel[test.key], test.guides.is_null() ? test.expected : test.guides)
        << channel.dump();
  }
}

TEST_F(RlsvcTest, ChannelsJsonListsEverySettingOfEveryChannel) {
  const ToolResult run = RunTool(installation_.with({"channels", "--json"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json document = Document(run);
  EXPECT_EQ(document["product"]["flavor"], installation_.flavor());
  ASSERT_EQ(document["channels"].size(), 3u);
  const json& tax = document["channels"][1];
  EXPECT_EQ(tax["name"], "RLTax");
  EXPECT_EQ(tax["displayName"], "Tax forms");
  EXPECT_EQ(tax["background"], false);
  EXPECT_EQ(tax["foreground"], true);
  EXPECT_EQ(tax["newData"], nullptr);
  EXPECT_EQ(tax["installPending"], false);
  EXPECT_EQ(tax["error"], 0);
  EXPECT_EQ(tax["downloadDir"], installation_.dataPath() + "Components\\DownloadRL26\\RLTax\\");
  // These keys are checked for presence and not for their values.
  for (const char* key : {"active", "hidden", "alwaysUpdate", "lastUpdate", "htmlDescription"}) {
    EXPECT_TRUE(tax.contains(key)) << key;
  }
}

TEST_F(RlsvcTest, AProductThatIsNotThereExitsThreeNamingWhereItLooked) {
  const std::string missingFlavor = installation_.flavor() + "x";
  // The flavor with an "x" added has no registry key, so the command line is put together by hand.
  // Version 26 appears in the reported key as "26.0".
  ToolResult run =
      RunTool({"channels", "--version", "26", "--flavor", missingFlavor, "--app", kAppPath});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(
      run.err.find("HKEY_LOCAL_MACHINE\\Software\\Brenik\\Ravenledge\\26.0\\" + missingFlavor),
      std::string::npos)
      << run.err;

  // Now the registry key exists but the guide it leads to does not. That is the same exit code, 3,
  // with the file and the data path named instead of leaving the user with the key alone.
  ASSERT_TRUE(::DeleteFileA(installation_.guideFile().c_str()));
  run = RunTool(installation_.with({"status"}));
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find(installation_.guideFile()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(installation_.dataPath()), std::string::npos) << run.err;
}

TEST_F(RlsvcTest, LockHoldsTheChannelsDownloadFolderUntilItEnds) {
  ASSERT_EQ(RunTool(installation_.with({"channels"})).exitCode, 0);
  const std::string folder = installation_.dataPath() + "Components\\DownloadRL26\\";
  // CreateDirectoryA makes one level at a time, so the parent comes first. It also fails for a
  // folder that exists, so these two lines require that the start above has not made them.
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA((folder + "RLTax").c_str(), nullptr));

  RunningTool holder(installation_.with({"lock", "RLTax", "--timeout", "3"}));
  // Waits until the first process says it holds the lock. Without this the two processes would
  // race, and the second could get the folder first.
  ASSERT_TRUE(holder.WaitForOutput("Ctrl+C releases it", 30000));
  const ToolResult second = RunTool(installation_.with({"lock", "rltax", "--timeout", "1"}));
  EXPECT_EQ(second.exitCode, 4) << second.out << second.err;
  const ToolResult held = holder.Finish();
  EXPECT_EQ(held.exitCode, 0) << held.err;
  EXPECT_NE(held.out.find("RLTax released"), std::string::npos) << held.out;

  const ToolResult after =
      RunTool(installation_.with({"lock", "RLTax", "--timeout", "1", "--json"}));
  ASSERT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(Document(after)["folder"], folder + "RLTax\\");
  // RLPayroll is a channel of the product, but no download folder was made for it above. That
  // gives 1, as distinct from 2 for an unknown channel and 4 for a folder that is held.
  EXPECT_EQ(RunTool(installation_.with({"lock", "RLPayroll"})).exitCode, 1);
}

TEST(RlsvcProducts, ListsEveryInstallationOfThePrefixWithWhatIsMissing) {
  const TestInstallation first(0, 26);
  TestInstallation second(1, 27);
  TestInstallation noGuide(2, 27);
  ASSERT_TRUE(::DeleteFileA(noGuide.guideFile().c_str()));
  // Only a key, as an installer that stopped early leaves it.
  const std::string bareFlavor = rlu::test::UniqueFlavor(3);
  const rlu::test::ScratchKey bare(HKEY_LOCAL_MACHINE, rlu::test::ProductKeyPath(28, bareFlavor));
  const ToolResult run = RunTool({"products", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<json> lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 1u);
  std::map<std::string, json> listed;
  // Keyed by flavor so that each installation can be looked up whatever else the machine has
  // registered. Two entries with the same flavor would overwrite each other, so the installations
  // made here need different flavors.
  for (const json& product : lines[0]["products"]) listed[product["flavor"]] = product;
  // The cast gives both pointers the same type; the list's element type could not be deduced from
  // a const and a non-const pointer.
  for (const TestInstallation* installation :
       {&first, static_cast<const TestInstallation*>(&second)}) {
    // Checked before the lookup because operator[] on a map inserts a null entry for a missing
    // key, and the failures after that would hide the real cause.
    ASSERT_EQ(listed.count(installation->flavor()), 1u) << run.out;
    const json& product = listed[installation->flavor()];
    EXPECT_EQ(product["version"], installation->version());
    EXPECT_EQ(product["dataPath"], installation->dataPath());
    EXPECT_EQ(product["channelFile"], installation->channelFile());
    EXPECT_EQ(product["product"],
              std::to_string(installation->version()) + "/" + installation->flavor());
  }
  ASSERT_EQ(listed.count(noGuide.flavor()), 1u) << run.out;
  EXPECT_EQ(listed[noGuide.flavor()]["complete"], false);
  EXPECT_NE(listed[noGuide.flavor()]["missing"].dump().find("no service guide"), std::string::npos);
  ASSERT_EQ(listed.count(bareFlavor), 1u) << run.out;
  EXPECT_EQ(listed[bareFlavor]["complete"], false);
  EXPECT_NE(listed[bareFlavor]["missing"].dump().find("neither DataPath nor Path"),
            std::string::npos);
  const ToolResult text = RunTool({"products"});
  EXPECT_NE(text.out.find("28/" + bareFlavor + "\r\n  incomplete:"), std::string::npos) << text.out;

  // The name `products` prints opens the installation; without a Path value the registry names
  // no application folder, and the tool asks for one rather than hand the agent an empty one.
  const std::string name = "27/" + second.flavor();
  // This run must come before the one with --app: that one opens the product and makes the channel
  // file, whose absence is checked in between.
  ToolResult show = RunTool({"show", "RLTax", "--product", name});
  EXPECT_EQ(show.exitCode, 2) << show.err;
  EXPECT_NE(show.err.find("--app PATH"), std::string::npos) << show.err;
  EXPECT_EQ(::GetFileAttributesA(second.channelFile().c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(RunTool({"show", "RLTax", "--product", name, "--app", kAppPath}).exitCode, 0);
  // A DataPath of REG_EXPAND_SZ is listed expanded; the service manager reads only REG_SZ, so the
  // tool says so instead of failing inside it.
  ASSERT_TRUE(::SetEnvironmentVariableA("RLSVC_TEST_DATA", second.dataPath().c_str()));
  // rlsvc expands the value in its own process, from the environment it inherits from the test.
  // Both runs therefore come before the variable is removed, and their results are checked
  // afterwards.
  second.key().SetString("DataPath", "%RLSVC_TEST_DATA%", REG_EXPAND_SZ);
  const ToolResult expanded = RunTool({"products", "--json"});
  show = RunTool({"show", "RLTax", "--product", name, "--app", kAppPath});
  ::SetEnvironmentVariableA("RLSVC_TEST_DATA", nullptr);
  // Dumping the path as JSON gives it the quotes and doubled backslashes it has in the tool's
  // output; the plain path would not be found there.
  EXPECT_NE(expanded.out.find("\"dataPath\":" + json(second.dataPath()).dump()), std::string::npos);
  EXPECT_NE(expanded.out.find("DataPath is REG_EXPAND_SZ"), std::string::npos) << expanded.out;
  // The same command line succeeded with exit code 0 above; the registry type of DataPath is what
  // changed in between.
  EXPECT_EQ(show.exitCode, 3);
  EXPECT_NE(show.err.find("REG_EXPAND_SZ"), std::string::npos) << show.err;
}

TEST_F(RlsvcTest, AChannelFileThatIsNoChannelFileIsReportedAndKept) {
  // The length is given because the text holds a zero byte, at which a plain literal would end: 4
  // bytes, 18 characters and 2 more bytes make 24.
  const std::string garbage("\x01\x02\xFF\xFEnot a channel file\x00\x7F", 24);
  ASSERT_TRUE(rlu::test::WriteFileText(installation_.channelFile(), garbage));
  ToolResult run = RunTool(installation_.with({"channels"}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("is not a channel file"), std::string::npos) << run.err;
  // A start makes the channel file when there is none, so this shows that an unreadable one is not
  // treated as absent and written over.
  EXPECT_EQ(rlu::test::ReadFileText(installation_.channelFile()), garbage);
  // The file has to go first, since a folder cannot be created under a name that a file holds.
  ASSERT_TRUE(::DeleteFileA(installation_.channelFile().c_str()));
  ASSERT_TRUE(::CreateDirectoryA(installation_.channelFile().c_str(), nullptr));
  run = RunTool(installation_.with({"channels"}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("is a folder"), std::string::npos) << run.err;
  ::RemoveDirectoryA(installation_.channelFile().c_str());
}

}  // namespace
}  // namespace rlsvc::test
