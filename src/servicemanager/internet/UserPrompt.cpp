#include "servicemanager/internet/UserPrompt.h"

#include <windows.h>

namespace rlu {
namespace {

class MessageBoxUserPrompt final : public UserPrompt {
 public:
  int Ask(const char* text) noexcept override {
    // MB_YESNO | MB_TASKMODAL: the service manager has no window of its own to own the box.
    return ::MessageBoxA(nullptr, text, "Update Ravenledge", MB_YESNO | MB_TASKMODAL);
  }
};

}  // namespace

UserPrompt& MessageBoxPrompt() {
  static MessageBoxUserPrompt prompt;
  return prompt;
}

}  // namespace rlu
