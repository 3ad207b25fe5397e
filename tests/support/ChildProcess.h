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

// A child process of this test program. Killed when the object goes if it still runs.
class ChildProcess {
 public:
  ChildProcess(const std::string& childName, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const noexcept { return process_.valid(); }
  // True when the child ended within the deadline.
  bool waitForExit(DWORD timeoutMs);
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
