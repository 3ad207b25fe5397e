/*
 * Puts up a system message box and blocks the calling thread until it closes; the box runs its own
 * message loop, so calls into the caller's apartment can arrive meanwhile.
 */
#include <windows.h>

#include "servicemanager/UserMessage.h"

namespace rlu {
namespace {

class MessageBoxMessage final : public UserMessage {
 public:
  void Show(const char* text) noexcept override {
    ::MessageBoxA(nullptr, text, "Update Ravenledge", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  }
};

}  // namespace

UserMessage& MessageBoxUserMessage() {
  static MessageBoxMessage message;
  return message;
}

}  // namespace rlu
