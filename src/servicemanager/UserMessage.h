// The message that tells the user what to do; the service manager has no window of its own.
#pragma once

namespace rlu {

class UserMessage {
 public:
  virtual ~UserMessage() = default;
  // Shows `text` with an OK button and returns when the user has read it.
  virtual void Show(const char* text) noexcept = 0;
};

// A task-modal message box without owner: caption "Update Ravenledge", OK, exclamation icon.
UserMessage& MessageBoxUserMessage();

}  // namespace rlu
