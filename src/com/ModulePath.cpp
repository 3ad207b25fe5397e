/*
 * Finds the file that holds this code by asking Windows for the module around the address of
 * `ThisModule`, so a DLL gets its own path and not the program's. The folder is cut from that
 * path.
 */
#include "com/ModulePath.h"

#include "com/AnsiText.h"

namespace rlu {
namespace {

std::string ExactAnsiOrEmpty(const std::wstring& text) {
  return IsAnsiRepresentable(text.data(), text.size())
             ? AnsiFromWide(text.data(), text.size()).str()
             : std::string();
}

}  // namespace

HMODULE ThisModule() noexcept {
  // The reference count is left unchanged, so callers must not free this handle.
  HMODULE module = nullptr;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

std::wstring ThisModulePathW() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(ThisModule(), path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    // A length equal to the buffer's size means the path was cut, so the buffer doubles (260, 520,
    // ...) and the call repeats.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring ThisModuleFolderW() {
  std::wstring path = ThisModulePathW();
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::wstring();
  path.resize(slash + 1);
  return path;
}

std::string ThisModulePath() { return ExactAnsiOrEmpty(ThisModulePathW()); }
std::string ThisModuleFolder() { return ExactAnsiOrEmpty(ThisModuleFolderW()); }

}  // namespace rlu
