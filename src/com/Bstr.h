// Owner of one BSTR (freed with SysFreeString). A null Bstr is a valid, empty value.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <new>
#include <utility>

namespace rlu {

class Bstr {
 public:
  Bstr() noexcept = default;
  // Copies the text; throws std::bad_alloc when the copy cannot be made. Null stays null.
  explicit Bstr(const wchar_t* text) : value_(Copy(text)) {}
  Bstr(const wchar_t* text, UINT length) {
    value_ = ::SysAllocStringLen(text, length);
    if (!value_) throw std::bad_alloc();
  }
  Bstr(const Bstr& other) : value_(Copy(other.value_)) {}
  Bstr(Bstr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  ~Bstr() { ::SysFreeString(value_); }

  Bstr& operator=(const Bstr& other) {
    if (this != &other) Bstr(other).swap(*this);
    return *this;
  }
  Bstr& operator=(Bstr&& other) noexcept {
    Bstr(std::move(other)).swap(*this);
    return *this;
  }

  // A copy of the whole BSTR, embedded NULs included; null stays null. Throws std::bad_alloc.
  static Bstr CopyOf(BSTR text) { return text ? Bstr(text, ::SysStringLen(text)) : Bstr(); }
  static Bstr Attach(BSTR value) noexcept {
    Bstr result;
    result.value_ = value;
    return result;
  }
  BSTR release() noexcept { return std::exchange(value_, nullptr); }
  void reset() noexcept { ::SysFreeString(std::exchange(value_, nullptr)); }
  void swap(Bstr& other) noexcept { std::swap(value_, other.value_); }

  BSTR get() const noexcept { return value_; }
  // For out parameters: frees the current text and exposes the slot.
  BSTR* put() noexcept {
    reset();
    return &value_;
  }
  bool null() const noexcept { return value_ == nullptr; }
  UINT length() const noexcept { return ::SysStringLen(value_); }
  bool empty() const noexcept { return length() == 0; }

 private:
  static BSTR Copy(const wchar_t* text) {
    if (!text) return nullptr;
    BSTR copy = ::SysAllocString(text);
    if (!copy) throw std::bad_alloc();
    return copy;
  }
  static BSTR Copy(BSTR text) {
    if (!text) return nullptr;
    BSTR copy = ::SysAllocStringLen(text, ::SysStringLen(text));
    if (!copy) throw std::bad_alloc();
    return copy;
  }

  BSTR value_ = nullptr;
};

}  // namespace rlu
