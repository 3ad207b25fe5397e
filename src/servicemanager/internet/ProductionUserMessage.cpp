/*
 * Shows notices and Yes/No questions in message boxes under one caption. Each call blocks until
 * the box is closed.
 */
#include <windows.h>

#include "servicemanager/internet/UserMessage.h"

namespace rlu {
namespace {

constexpr char kCaption[] = "Update Ravenledge";

class MessageBoxes final : public UserMessage {
 public:
  void Show(const char* text) noexcept override {
    ::MessageBoxA(nullptr, text, kCaption, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  }
  int Ask(const char* text) noexcept override {
    // IDYES or IDNO, but 0 when no box could be shown, so callers compare with IDYES.
    return ::MessageBoxA(nullptr, text, kCaption, MB_YESNO | MB_TASKMODAL);
  }
};

}  // namespace

UserMessage& MessageBoxUserMessage() {
  static MessageBoxes message;
  return message;
}

}  // namespace rlu
