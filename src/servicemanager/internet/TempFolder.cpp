#include "servicemanager/internet/TempFolder.h"

#include <windows.h>

namespace rlu {
namespace {

class WindowsTempPath final : public TempFolder {
 public:
  std::optional<std::string> Path() override {
    char buffer[MAX_PATH];
    const DWORD length = ::GetTempPathA(MAX_PATH, buffer);
    // A length of MAX_PATH or more is the size the path would need: it did not fit.
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    return std::string(buffer, length);
  }
};

}  // namespace

TempFolder& WindowsTempFolder() {
  static WindowsTempPath folder;
  return folder;
}

}  // namespace rlu
