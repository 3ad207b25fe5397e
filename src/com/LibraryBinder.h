// A product library loaded by its full path, with its exports bound into slots that take both
// the export's name and its type from the one declaration in the library's contract header, so a
// slot cannot be filled from another export than the one it names:
//
//   LibraryBinder library(path);
//   RLU_LIBRARY_EXPORT(ICConnect) connect;
//   if (library.Bind(connect)) connect(0);
//
// Bound exports are valid as long as the binder lives; it unloads the library when it goes.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "com/Handles.h"

namespace rlu {

// An export's name, carried by the slot's type.
template <std::size_t Size>
struct ExportName {
  // Implicit, so that a string literal names the export.
  constexpr ExportName(const char (&name)[Size]) noexcept { std::copy_n(name, Size, text); }
  char text[Size] = {};
};

// The slot of one export: empty until a binder fills it, then callable as the function.
template <typename Function, ExportName Name>
class LibraryExport {
  static_assert(std::is_function_v<Function>, "exports are bound to function pointers");

 public:
  static constexpr const char* name() noexcept { return Name.text; }

  explicit operator bool() const noexcept { return function_ != nullptr; }
  Function* get() const noexcept { return function_; }

  template <typename... Args>
  decltype(auto) operator()(Args&&... args) const {
    return function_(std::forward<Args>(args)...);
  }

 private:
  friend class LibraryBinder;
  Function* function_ = nullptr;
};

class LibraryBinder {
 public:
  LibraryBinder() noexcept = default;
  // Loads the library and what it needs from beside it. An empty path loads nothing: a bare name
  // would go through the search path.
  explicit LibraryBinder(const std::wstring& path) noexcept;
  // The same for a path in the process's ANSI code page.
  explicit LibraryBinder(const std::string& path) noexcept;

  bool loaded() const noexcept { return library_.valid(); }

  // Fills `slot` with the export it names; empty, and false, when the library or the export is
  // missing.
  template <typename Function, ExportName Name>
  bool Bind(LibraryExport<Function, Name>& slot) const noexcept {
    slot.function_ = library_ ? reinterpret_cast<Function*>(reinterpret_cast<void*>(
                                    ::GetProcAddress(library_.get(), Name.text)))
                              : nullptr;
    return slot.function_ != nullptr;
  }

 private:
  UniqueModule library_;
};

}  // namespace rlu

// The slot type of the export `function` as the contract header declares it (a global function).
#define RLU_LIBRARY_EXPORT(function) ::rlu::LibraryExport<decltype(::function), #function>
