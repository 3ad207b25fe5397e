// The service manager's message boxes: the connection check's question and the note to close the
// product before an installation. The service manager has no window of its own, so every box is
// task-modal without owner, under the caption "Update Ravenledge". It lives beside the connection
// check, the lowest library that shows one.
#pragma once

namespace rlu {

class UserMessage {
 public:
  virtual ~UserMessage() = default;
  // Shows `text` with an OK button and returns when the user has read it.
  virtual void Show(const char* text) noexcept = 0;
  // Shows `text` with Yes and No and answers the button chosen (IDYES, IDNO, ...).
  virtual int Ask(const char* text) noexcept = 0;
};

// Message boxes: OK with the exclamation icon for Show, Yes and No for Ask.
UserMessage& MessageBoxUserMessage();

}  // namespace rlu
