#include "com/ModulePath.h"

namespace rlu {

HMODULE ThisModule() noexcept {
  HMODULE module = nullptr;
  ::GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

std::string ThisModulePath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameA(ThisModule(), path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string ThisModuleFolder() {
  std::string path = ThisModulePath();
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return std::string();
  path.resize(slash + 1);
  return path;
}

}  // namespace rlu
