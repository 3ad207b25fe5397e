// Where the proxy probe lets the internet client store what it fetches.
#pragma once

#include <optional>
#include <string>

namespace rlu {

class TempFolder {
 public:
  virtual ~TempFolder() = default;
  // The folder, ending in a backslash; nothing when it cannot be told in 260 bytes.
  virtual std::optional<std::string> Path() = 0;
};

// Windows' temporary folder (GetTempPathA).
TempFolder& WindowsTempFolder();

}  // namespace rlu
