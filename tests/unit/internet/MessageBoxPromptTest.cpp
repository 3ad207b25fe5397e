// The real question box, shown headless and answered from a second thread as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <string>

#include "servicemanager/internet/ConnectionQuestion.h"
#include "servicemanager/internet/UserPrompt.h"

namespace rlu::test {
namespace {

struct SeenBox {
  std::string caption;
  std::string text;
  bool yes = false;
  bool no = false;
  bool found = false;
  bool closed = false;
};

// The box of the asking thread, whatever its caption, so that a wrong caption fails the test
// instead of leaving the box unanswered.
HWND FindBoxOf(DWORD thread) {
  HWND box = nullptr;
  ::EnumThreadWindows(
      thread,
      [](HWND window, LPARAM found) -> BOOL {
        char name[16] = {};
        ::GetClassNameA(window, name, sizeof(name));
        // Visible only once its texts and buttons are in place.
        if (std::string(name) != "#32770" || !::IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&box));
  return box;
}

std::string WindowText(HWND window) {
  char text[1024] = {};
  ::GetWindowTextA(window, text, sizeof(text));
  return text;
}

std::string StaticText(HWND box) {
  char text[1024] = {};
  // 0xFFFF is the message box's text control; fall back to the first static child.
  if (::GetDlgItemTextA(box, 0xFFFF, text, sizeof(text)) > 0) return text;
  HWND child = nullptr;
  while ((child = ::FindWindowExA(box, child, "Static", nullptr)) != nullptr) {
    if (::GetWindowTextA(child, text, sizeof(text)) > 0) return text;
  }
  return {};
}

bool WaitUntil(ULONGLONG deadline, auto done) {
  while (!done()) {
    if (::GetTickCount64() >= deadline) return false;
    ::Sleep(20);
  }
  return true;
}

// Answers the asking thread's box with `button`. Whenever a step misses its deadline, WM_QUIT
// ends the box's modal loop, so the asking thread never waits longer than this.
SeenBox AnswerBox(DWORD askingThread, int button) {
  SeenBox seen;
  HWND box = nullptr;
  seen.found =
      WaitUntil(::GetTickCount64() + 10000, [&] { return (box = FindBoxOf(askingThread)); });
  if (seen.found) {
    seen.caption = WindowText(box);
    seen.text = StaticText(box);
    seen.yes = ::GetDlgItem(box, IDYES) != nullptr;
    seen.no = ::GetDlgItem(box, IDNO) != nullptr;
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    seen.closed = WaitUntil(::GetTickCount64() + 5000, [&] { return !::IsWindow(box); });
  }
  if (!seen.closed) ::PostThreadMessageA(askingThread, WM_QUIT, 0, 0);
  return seen;
}

TEST(MessageBoxPromptTest, ShowsTheQuestionWithYesAndNoAndAnswersTheButton) {
  const std::string question = ConnectionFailedQuestion(12029);
  for (const int button : {IDNO, IDYES}) {
    std::future<SeenBox> answerer =
        std::async(std::launch::async, AnswerBox, ::GetCurrentThreadId(), button);
    const int answer = MessageBoxPrompt().Ask(question.c_str());
    const SeenBox seen = answerer.get();
    // The box re-posts the WM_QUIT that ended it; it must not end the next one.
    MSG quit;
    ::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    ASSERT_TRUE(seen.found && seen.closed) << button;
    EXPECT_EQ(answer, button);
    EXPECT_EQ(seen.caption, "Update Ravenledge");
    EXPECT_TRUE(seen.yes && seen.no);
    // The box may show line feeds as "\r\n"; compare the text itself.
    std::string shown = seen.text;
    for (size_t at; (at = shown.find('\r')) != std::string::npos;) shown.erase(at, 1);
    EXPECT_EQ(shown, question);
  }
}

}  // namespace
}  // namespace rlu::test
