// Helpers for tests that need a second process: the test program starts itself again with
// `--child <name> <args...>`, and TestMain runs the child entry point registered under that name
// instead of the tests.
//
//   RLU_CHILD_MAIN(hold_lock) { ...; return 0; }          // argv holds the arguments after the
//   name rlu::test::ChildProcess child("hold_lock", {dir}); ASSERT_TRUE(child.waitForExit(5000));
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "com/Handles.h"

namespace rlu::test {

using ChildMain = int (*)(const std::vector<std::string>& args);

// Registers a child entry point; used through RLU_CHILD_MAIN.
bool RegisterChildMain(const char* name, ChildMain main);
// Runs the child named on the command line; false when the command line names none.
bool RunChildIfRequested(int argc, char** argv, int* exitCode);

// Writes to stderr, in the one form scripts/wine-run looks for, that a program could not be
// started at all. Wine now and then fails to get a process going on a loaded machine; that says
// nothing about the test, so the runner starts the test program once more and lists it.
void ReportStartFailure(const std::string& commandLine, DWORD error);

// How long a test waits for a child to get ready. Generous, so a loaded machine does not fail a
// test: a healthy child is ready in well under a second, and a child that ends or cannot start
// ends the wait at once (waitForSignal).
constexpr DWORD kChildReadyMs = 45000;

// A child process of this test program. Killed when the object goes if it still runs. A child
// that cannot be started is reported with ReportStartFailure.
class ChildProcess {
 public:
  ChildProcess(const std::string& childName, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const noexcept { return process_.valid(); }
  // True when the child ended within the deadline.
  bool waitForExit(DWORD timeoutMs);
  // True when `signal` (an event the child sets when it is ready) is set within the deadline;
  // false at once when the child ends first or was never started.
  bool waitForSignal(HANDLE signal, DWORD timeoutMs);
  // Ends the child at once, as a crash would (no clean-up runs in it).
  void kill();
  // The child's exit code, or STILL_ACTIVE while it runs.
  DWORD exitCode() const;
  DWORD processId() const noexcept { return processId_; }

 private:
  UniqueHandle process_;
  DWORD processId_ = 0;
};

// An event both processes open by name: the child signals it when it is ready.
std::string UniqueObjectName(const char* purpose);

}  // namespace rlu::test

#define RLU_CHILD_MAIN(name)                                         \
  static int rlu_child_##name(const std::vector<std::string>& args); \
  static const bool rlu_child_registered_##name =                    \
      ::rlu::test::RegisterChildMain(#name, &rlu_child_##name);      \
  static int rlu_child_##name([[maybe_unused]] const std::vector<std::string>& args)
