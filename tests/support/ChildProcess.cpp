/*
 * Starts the test program's own executable again as a child and, inside that child, runs the
 * function registered under the name that follows --child. The constructor builds the quoted
 * command line that RunChildIfRequested takes apart on the other side, so both must keep the same
 * order. The object then owns the process handle; after a failed start it stays empty, and both
 * waits return false.
 */
#include "ChildProcess.h"

#include <atomic>
#include <cstdio>
#include <map>

#include "com/ModulePath.h"

namespace rlu::test {
namespace {

std::map<std::string, ChildMain>& ChildMains() {
  // A local static, built on first use, because RLU_CHILD_MAIN registers during static
  // initialisation, whose order across source files is not fixed.
  static std::map<std::string, ChildMain> mains;
  return mains;
}

// Quotes one argument the way the C runtime splits a command line back.
std::string Quote(const std::string& arg) {
  std::string out = "\"";
  // Backslashes are held back until the next character shows whether they need escaping: one
  // before a quote becomes three, one at the end becomes two, and elsewhere it stays one.
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

}  // namespace

bool RegisterChildMain(const char* name, ChildMain main) {
  ChildMains()[name] = main;
  return true;
}

bool RunChildIfRequested(int argc, char** argv, int* exitCode) {
  if (argc < 3 || std::string(argv[1]) != "--child") return false;
  const auto found = ChildMains().find(argv[2]);
  // An unknown name still counts as handled, with exit code 127, so the child does not go on to
  // run the tests.
  if (found == ChildMains().end()) {
    *exitCode = 127;
    return true;
  }
  *exitCode = found->second(std::vector<std::string>(argv + 3, argv + argc));
  return true;
}

ChildProcess::ChildProcess(const std::string& childName, const std::vector<std::string>& args) {
  const std::string exe = ThisModulePath();
  std::string commandLine = Quote(exe) + " --child " + Quote(childName);
  for (const std::string& arg : args) commandLine += " " + Quote(arg);

  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info)) {
    ReportStartFailure(commandLine, ::GetLastError());
    return;
  }
  ::CloseHandle(info.hThread);
  process_.reset(info.hProcess);
  processId_ = info.dwProcessId;
}

ChildProcess::~ChildProcess() {
  if (process_ && exitCode() == STILL_ACTIVE) kill();
}

bool ChildProcess::waitForExit(DWORD timeoutMs) {
  return process_ && ::WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
}

bool ChildProcess::waitForSignal(HANDLE signal, DWORD timeoutMs) {
  if (!process_) return false;
  // The signal first: a child may set it and end before this wait begins.
  const HANDLE handles[] = {signal, process_.get()};
  // The child's end yields WAIT_OBJECT_0 + 1, so it returns false without using up the timeout.
  return ::WaitForMultipleObjects(2, handles, FALSE, timeoutMs) == WAIT_OBJECT_0;
}

void ChildProcess::kill() {
  if (!process_) return;
  ::TerminateProcess(process_.get(), 9);
  ::WaitForSingleObject(process_.get(), 10000);
}

DWORD ChildProcess::exitCode() const {
  DWORD code = 0;
  if (!process_ || !::GetExitCodeProcess(process_.get(), &code)) return 0;
  return code;
}

void ReportStartFailure(const std::string& commandLine, DWORD error) {
  std::fprintf(stderr, "rlu-start-failure: cannot start %s: error %lu\n", commandLine.c_str(),
               static_cast<unsigned long>(error));
  std::fflush(stderr);
}

std::string UniqueObjectName(const char* purpose) {
  static std::atomic<unsigned> counter{0};
  // The process id separates test programs running at once, the counter separates names within
  // one.
  return "rlu-test-" + std::string(purpose) + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
         std::to_string(++counter);
}

}  // namespace rlu::test
