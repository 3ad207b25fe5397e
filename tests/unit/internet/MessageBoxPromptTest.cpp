// The real question box, shown headless and answered from a second thread as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <string>

#include "MessageBoxAnswerer.h"
#include "servicemanager/internet/ConnectionQuestion.h"
#include "servicemanager/internet/UserMessage.h"

namespace rlu::test {
namespace {

TEST(MessageBoxPromptTest, ShowsTheQuestionWithYesAndNoAndAnswersTheButton) {
  const std::string question = ConnectionFailedQuestion(12029);
  for (const int button : {IDNO, IDYES}) {
    std::future<SeenMessageBox> answerer =
        std::async(std::launch::async, AnswerMessageBox, ::GetCurrentThreadId(), button);
    const int answer = MessageBoxUserMessage().Ask(question.c_str());
    const SeenMessageBox seen = answerer.get();
    DropLeftoverQuit();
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
