// The yes/no question the check asks when no internet connection can be opened.
#pragma once

namespace rlu {

class UserPrompt {
 public:
  virtual ~UserPrompt() = default;
  // Shows `text` and answers the button chosen (IDYES, IDNO, ...).
  virtual int Ask(const char* text) noexcept = 0;
};

// A message box without owner: caption "Update Ravenledge", Yes and No, task-modal.
UserPrompt& MessageBoxPrompt();

}  // namespace rlu
