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
  std::string text;
  bool yes = false;
  bool no = false;
  bool found = false;
};

// Another test program may show a box with the same caption at the same time: only ours counts.
HWND FindOurBox() {
  HWND window = nullptr;
  while ((window = ::FindWindowExA(nullptr, window, nullptr, "Update Ravenledge")) != nullptr) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId()) return window;
  }
  return nullptr;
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

SeenBox AnswerBox(int button) {
  SeenBox seen;
  const ULONGLONG deadline = ::GetTickCount64() + 10000;
  HWND box = nullptr;
  while (!(box = FindOurBox()) && ::GetTickCount64() < deadline) ::Sleep(20);
  if (!box) return seen;
  seen.found = true;
  seen.text = StaticText(box);
  seen.yes = ::GetDlgItem(box, IDYES) != nullptr;
  seen.no = ::GetDlgItem(box, IDNO) != nullptr;
  ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  return seen;
}

TEST(MessageBoxPromptTest, ShowsTheQuestionWithYesAndNoAndAnswersTheButton) {
  const std::string question = ConnectionFailedQuestion(12029);
  for (const int button : {IDNO, IDYES}) {
    std::future<SeenBox> answerer = std::async(std::launch::async, AnswerBox, button);
    const int answer = MessageBoxPrompt().Ask(question.c_str());
    const SeenBox seen = answerer.get();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(answer, button);
    EXPECT_TRUE(seen.yes && seen.no);
    // The box may show line feeds as "\r\n"; compare the text itself.
    std::string shown = seen.text;
    for (size_t at; (at = shown.find('\r')) != std::string::npos;) shown.erase(at, 1);
    EXPECT_EQ(shown, question);
  }
}

}  // namespace
}  // namespace rlu::test
