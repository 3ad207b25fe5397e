// A product library loaded by its full path, with its exports looked up as the types that the
// library's contract header declares for them (`decltype(::ICConnect)*`), so a pointer cannot be
// bound to a type other than its declaration's:
//
//   LibraryBinder library(path);
//   decltype(::ICConnect)* connect = nullptr;
//   if (library.Bind(connect, "ICConnect")) connect(0);
//
// Bound pointers are valid as long as the binder lives; it unloads the library when it goes.
#pragma once

#include <windows.h>

#include <string>
#include <type_traits>

#include "com/Handles.h"

namespace rlu {

class LibraryBinder {
 public:
  LibraryBinder() noexcept = default;
  // Loads the library and what it needs from beside it. An empty path loads nothing: a bare name
  // would go through the search path.
  explicit LibraryBinder(const std::wstring& path) noexcept;
  // The same for a path in the process's ANSI code page.
  explicit LibraryBinder(const std::string& path) noexcept;

  bool loaded() const noexcept { return library_.valid(); }

  // Points `slot` at the export `name`; null, and false, when the library or the export is
  // missing.
  template <typename Function>
  bool Bind(Function*& slot, const char* name) const noexcept {
    static_assert(std::is_function_v<Function>, "exports are bound to function pointers");
    slot = library_ ? reinterpret_cast<Function*>(
                          reinterpret_cast<void*>(::GetProcAddress(library_.get(), name)))
                    : nullptr;
    return slot != nullptr;
  }

 private:
  UniqueModule library_;
};

}  // namespace rlu
