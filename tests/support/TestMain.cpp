// main() of every test program: runs a requested child entry point, otherwise the tests.
#include <gtest/gtest.h>
#include <objbase.h>

#include "ChildProcess.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  if (rlu::test::RunChildIfRequested(argc, argv, &exitCode)) return exitCode;
  // Keep Windows from showing error dialogs for a crash or a missing file: a test must fail, not
  // wait.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
