/*
 * The constructors load the library once; a load that fails leaves `library_` null, so `loaded()`
 * and every later `Bind` answer false.
 */
#include "com/LibraryBinder.h"

namespace rlu {

LibraryBinder::LibraryBinder(const std::wstring& path) noexcept {
  if (!path.empty()) {
    library_.reset(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  }
}

LibraryBinder::LibraryBinder(const std::string& path) noexcept {
  if (!path.empty()) {
    library_.reset(::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  }
}

}  // namespace rlu
