// The host stand-in as other processes see it: its window, its answer to the version question,
// what it does when asked to close, its log, its command line and its deadline.
#include <gtest/gtest.h>
#include <windows.h>

#include "HostProgram.h"
#include "TempDir.h"

namespace rlw::test {
namespace {

constexpr UINT kAskVersion = 0x4A1;
constexpr UINT kAskToClose = 0x4BE;

// The window's answer, or -1 when it gave none within the time.
LRESULT Ask(HWND window, UINT message, UINT timeoutMs = 5000) {
  DWORD_PTR answer = 0;
  // The timeout keeps the test from blocking on a window whose thread no longer takes messages.
  // The -1 stands apart from the 0 that the window itself gives.
  if (!::SendMessageTimeoutA(window, message, 0, 0, SMTO_BLOCK, timeoutMs, &answer)) return -1;
  return static_cast<LRESULT>(answer);
}

TEST(HostTest, ShowsItsFrameAndAnswersItsVersion) {
  rlu::test::TempDir logs;
  struct Case {
    std::string program;
    bool visible;
    LRESULT version;
  };
  // The expected number is the major part of each program's file version, so "20.0.3007.1" has to
  // answer 20.
  const Case cases[] = {{HostPath(), false, 21},
                        {HostPath("rlw32.exe"), true, 21},
                        {HostOfVersion("20.0.3007.1"), false, 20}};
  for (const Case& c : cases) {
    const std::string title = UniqueTitle("frame", c.visible ? "" : "@@");
    const std::string log = logs.file(title + ".log");
    const HostInstance host(
        {.title = title, .visible = c.visible, .log = log, .program = c.program});
    ASSERT_TRUE(host.window()) << c.program;
    char name[32] = {};
    ::GetClassNameA(host.window(), name, sizeof(name));
    EXPECT_STREQ(name, "KestrelFrame");
    EXPECT_EQ(::IsWindowVisible(host.window()) != FALSE, c.visible) << c.program;
    EXPECT_EQ(::GetParent(host.window()), nullptr);
    EXPECT_EQ(Ask(host.window(), kAskVersion), c.version) << c.program;
    // WM_USER + 7 is 0x407, a message the window has no case for: it falls through to the default
    // procedure, which answers 0, but it is still logged.
    EXPECT_EQ(Ask(host.window(), WM_USER + 7), 0);
    EXPECT_EQ(rlu::test::ReadFileText(log), "0x4A1\n0x407\n") << c.program;
  }
}

TEST(HostTest, ExitsIgnoresOrHangsWhenAskedToClose) {
  rlu::test::TempDir logs;
  // The three instances below append to this one file, so the check at the end sees their messages
  // in the order of the blocks.
  const std::string log = logs.file("close.log");
  {
    const HostInstance host({.title = UniqueTitle("exit"), .onClose = "exit", .log = log});
    ASSERT_TRUE(host.window());
    EXPECT_EQ(Ask(host.window(), kAskToClose), 0);
    // Destroying the window posts the quit message, which ends the message loop with 0. An end by
    // the deadline would give 0x7D instead.
    ASSERT_TRUE(host.waitForExit(10000));
    EXPECT_EQ(host.exitCode(), 0u);
  }
  {
    const HostInstance host({.title = UniqueTitle("ignore"), .onClose = "ignore", .log = log});
    ASSERT_TRUE(host.window());
    EXPECT_EQ(Ask(host.window(), kAskToClose), 0);
    EXPECT_FALSE(host.waitForExit(200));
    EXPECT_EQ(Ask(host.window(), kAskVersion), 21) << "still serving";
  }
  {
    const HostInstance host({.title = UniqueTitle("hang"), .onClose = "hang", .log = log});
    ASSERT_TRUE(host.window());
    // The window's thread sleeps inside its handler and never returns, so the send runs into its
    // 500 ms limit while the process lives on.
    EXPECT_EQ(Ask(host.window(), kAskToClose, 500), -1);
    EXPECT_TRUE(host.running());
    EXPECT_EQ(Ask(host.window(), kAskVersion, 500), -1) << "stuck for good";
  }
  // One line from the exiting instance, two from the ignoring one and one from the hanging one:
  // its close request was logged before the sleep, and the later version question never reached
  // its window procedure.
  EXPECT_EQ(rlu::test::ReadFileText(log), "0x4BE\n0x4BE\n0x4A1\n0x4BE\n");
}

TEST(HostTest, RefusesUnknownArgumentsAndEndsAtItsDeadline) {
  // In turn: an unknown name, an unknown value, a missing value and a number below the range. Each
  // ends the program with 2 before it makes a window.
  for (const char* arguments : {"/Frame", "/OnClose maybe", "/Title", "/Deadline 0"}) {
    EXPECT_EQ(rlu::test::RunProgram("\"" + HostPath() + "\" " + arguments), 2) << arguments;
  }
  EXPECT_EQ(rlu::test::RunProgram("\"" + HostPath() + "\" /Title \"" + UniqueTitle("deadline") +
                                  "\" /Deadline 100"),
            0x7D);
}

}  // namespace
}  // namespace rlw::test
