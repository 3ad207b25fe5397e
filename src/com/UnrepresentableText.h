// The one failure of a conversion to ANSI: the text has no exact form in the process's code page.
#pragma once

#include <exception>

namespace rlu {

// Thrown instead of handing on a look-alike: a character the code page lacks (best fit would turn
// "Ｗeather" into "Weather" and every Cyrillic name into "??????") or an embedded NUL (which would
// cut "Weather\0Evil" to "Weather"). Either would name another channel, folder or file.
class UnrepresentableText : public std::exception {
 public:
  const char* what() const noexcept override { return "text has no exact ANSI form"; }
};

}  // namespace rlu
