/*
 * Starts the rlsvc.exe that lies in the test module's own folder, lets it write stdout and stderr
 * to two files in a scratch folder, and hands back its exit code with both texts. RunTool does
 * this in one go. A test that must act while the tool runs keeps a RunningTool, calls
 * WaitForOutput as often as it likes and then Finish. The process handle is the shared state: it
 * is empty after a failed start and after Finish, and the methods then work from the files alone.
 * The rest splits JSON output into lines and sets up the installation that the arguments name.
 */
#include "ToolRun.h"

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "com/Handles.h"
#include "com/ModulePath.h"

namespace rlsvc::test {
namespace {

// The demo's guide: RLPayroll, RLTax and the patch channel Patch. The store knows a channel by
// its target: a service without one would be added to the channel list at every start.
constexpr char kGuide[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<SERVICEGUIDE VERSION=\"26\">\n"
    "  <SERVICE NAME=\"RLPayroll\" DISPLAYNAME=\"Payroll tables\" FREQUENCY=\"7\" "
    "TARGET=\"Payroll\"\n"
    "           SOURCE=\"http://updates.example.invalid/payroll/\" UPDATEDIR=\"payroll\"\n"
    "           ACTIVE=\"TRUE\" HIDDEN=\"FALSE\" ENABLEBACKGROUND=\"TRUE\" "
    "ENABLEFOREGROUND=\"TRUE\"\n"
    "           ALWAYSUPDATE=\"FALSE\"/>\n"
    "  <SERVICE NAME=\"RLTax\" DISPLAYNAME=\"Tax forms\" FREQUENCY=\"30\" TARGET=\"Tax\"\n"
    "           SOURCE=\"https://updates.example.invalid/tax/\" UPDATEDIR=\"tax\"\n"
    "           ACTIVE=\"TRUE\" HIDDEN=\"FALSE\" ENABLEBACKGROUND=\"FALSE\" "
    "ENABLEFOREGROUND=\"TRUE\"\n"
    "           HTMLPATH=\"NOTSET\" ALWAYSUPDATE=\"FALSE\"/>\n"
    "  <SERVICE NAME=\"Patch\" DISPLAYNAME=\"Program updates\" FREQUENCY=\"1\" TARGET=\"Program\"\n"
    "           SOURCE=\"http://updates.example.invalid/patch/\" UPDATEDIR=\"patch\"\n"
    "           ACTIVE=\"TRUE\" HIDDEN=\"TRUE\" ENABLEBACKGROUND=\"TRUE\" "
    "ENABLEFOREGROUND=\"TRUE\"\n"
    "           ALWAYSUPDATE=\"TRUE\"/>\n"
    "</SERVICEGUIDE>\n";

// Limits the wait in Finish, so a timeout given to the tool itself has to stay well below it.
constexpr DWORD kRunDeadlineMs = 90000;
constexpr DWORD kOutputPollMs = 50;

// Quoted for CommandLineToArgv and the C runtime: backslashes before a quote are doubled.
std::string Quote(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only in front of a quote, so elsewhere they are copied
    // unchanged. In front of a quote they are doubled and one more is added for the quote itself:
    // a"b gives a\"b.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// The handle is inheritable so that the child can write through it, and read sharing lets the test
// open the file while the tool still runs.
rlu::UniqueFileHandle CaptureFile(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  return rlu::UniqueFileHandle(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& arguments) {
  return RunningTool(arguments).Finish();
}

// Any early return leaves process_ empty, which Finish reports as exit code -1. The file handles
// here are closed on return; the child keeps its own inherited copies.
RunningTool::RunningTool(const std::vector<std::string>& arguments)
    : commandLine_(Quote(rlu::ThisModuleFolder() + "rlsvc.exe")) {
  for (const std::string& argument : arguments) commandLine_ += " " + Quote(argument);
  const rlu::UniqueFileHandle out = CaptureFile(capture_.file("out.txt"));
  const rlu::UniqueFileHandle err = CaptureFile(capture_.file("err.txt"));
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  const rlu::UniqueFileHandle in(
      ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(out && err && in);
  if (!out || !err || !in) return;
  // The arguments are UTF-8, so that a test can give text the ANSI code page lacks.
  std::wstring wide(commandLine_.size() + 1, L'\0');
  // UTF-16 never needs more units than UTF-8 has bytes, so the buffer always suffices. It must
  // also be writable, since CreateProcessW may change the command line in place.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, commandLine_.c_str(), -1, wide.data(),
                                           static_cast<int>(wide.size()));
  EXPECT_GT(length, 0) << commandLine_;
  if (length <= 0) return;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out.get();
  startup.hStdError = err.get();
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &info)) {
    // A start failure, not the tool's: the test runner starts the program once more for it.
    rlu::test::ReportStartFailure(commandLine_, ::GetLastError());
    ADD_FAILURE() << "cannot run " << commandLine_;
    return;
  }
  process_.reset(info.hProcess);
  const rlu::UniqueHandle thread(info.hThread);
}

RunningTool::~RunningTool() {
  // Reached with a handle only if Finish was not called, so a test that stops early leaves no tool
  // running.
  if (process_) ::TerminateProcess(process_.get(), 1);
}

bool RunningTool::WaitForOutput(const std::string& text, DWORD deadlineMs) const {
  const ULONGLONG deadline = ::GetTickCount64() + deadlineMs;
  for (;;) {
    if (rlu::test::ReadFileText(capture_.file("out.txt")).find(text) != std::string::npos) {
      return true;
    }
    // The wait for the process is also the pause between two reads, so an ending tool is noticed
    // at once.
    if (!process_ || ::GetTickCount64() >= deadline ||
        ::WaitForSingleObject(process_.get(), kOutputPollMs) == WAIT_OBJECT_0) {
      // Read once more: the tool may have written the text after the last read and before it
      // ended.
      return rlu::test::ReadFileText(capture_.file("out.txt")).find(text) != std::string::npos;
    }
  }
}

ToolResult RunningTool::Finish() {
  ToolResult result;
  if (process_) {
    // On a timeout exitCode keeps its -1, but what was written so far is still returned.
    if (::WaitForSingleObject(process_.get(), kRunDeadlineMs) != WAIT_OBJECT_0) {
      ::TerminateProcess(process_.get(), 1);
      ADD_FAILURE() << commandLine_ << " did not end";
    } else {
      DWORD code = 0;
      ::GetExitCodeProcess(process_.get(), &code);
      result.exitCode = static_cast<long>(code);
    }
    // Keeps the destructor from terminating a process already dealt with.
    process_.reset();
  }
  result.out = rlu::test::ReadFileText(capture_.file("out.txt"));
  result.err = rlu::test::ReadFileText(capture_.file("err.txt"));
  return result;
}

std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) {
      // Parsing without exceptions yields a discarded value, which is still added so that later
      // lines keep their index.
      nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
      EXPECT_FALSE(parsed.is_discarded()) << "not JSON: " << line;
      lines.push_back(std::move(parsed));
    }
    // Without a final line break, end is the text size and start passes it, which ends the loop.
    start = end + 1;
  }
  return lines;
}

// key_ is built from flavor_, so flavor_ must stay declared before it. CreateDirectoryA makes one
// level at a time, hence the parent first, and both must exist before the guide is written.
TestInstallation::TestInstallation(unsigned index, long version)
    : version_(version),
      flavor_(rlu::test::UniqueFlavor(index)),
      key_(HKEY_LOCAL_MACHINE, rlu::test::ProductKeyPath(version, flavor_)) {
  key_.SetString("DataPath", data_.path());
  EXPECT_TRUE(::CreateDirectoryA(data_.file("Components").c_str(), nullptr));
  EXPECT_TRUE(::CreateDirectoryA(data_.file("Components\\RLUpdate").c_str(), nullptr));
  EXPECT_TRUE(rlu::test::WriteFileText(guideFile(), kGuide));
}

std::vector<std::string> TestInstallation::product() const {
  return {"--version", std::to_string(version_), "--flavor", flavor_, "--app", kAppPath};
}

std::vector<std::string> TestInstallation::with(std::vector<std::string> arguments) const {
  // The product options go last, so the command word stays first.
  for (std::string& word : product()) arguments.push_back(std::move(word));
  return arguments;
}

}  // namespace rlsvc::test
