// Owners of VARIANTs (cleared with VariantClear): one, or a run of them.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <cstddef>
#include <new>
#include <vector>

#include "com/Bstr.h"

namespace rlu {

class Variant {
 public:
  Variant() noexcept { ::VariantInit(&value_); }
  // A BSTR-typed VARIANT holding a copy of the text (null stays a null BSTR).
  explicit Variant(const wchar_t* text) : Variant() {
    Bstr copy(text);
    value_.vt = VT_BSTR;
    value_.bstrVal = copy.release();
  }
  ~Variant() { ::VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;

  VARIANT* get() noexcept { return &value_; }
  const VARIANT& value() const noexcept { return value_; }
  VARIANT* put() noexcept {
    ::VariantClear(&value_);
    return &value_;
  }
  VARTYPE type() const noexcept { return value_.vt; }
  // Takes the BSTR out when the VARIANT holds one; any other content stays.
  BSTR releaseBstr() noexcept {
    if (value_.vt != VT_BSTR) return nullptr;
    value_.vt = VT_EMPTY;
    return value_.bstrVal;
  }

 private:
  VARIANT value_;
};

// Owner of a run of VARIANTs, such as the arguments of one IDispatch call: every one is cleared
// when the array goes, however far filling it got.
class VariantArray {
 public:
  VariantArray() noexcept = default;
  explicit VariantArray(std::size_t count) : values_(count) {
    for (VARIANT& value : values_) ::VariantInit(&value);
  }
  ~VariantArray() {
    for (VARIANT& value : values_) ::VariantClear(&value);
  }
  VariantArray(const VariantArray&) = delete;
  VariantArray& operator=(const VariantArray&) = delete;

  // A new empty VARIANT at the end, to be filled in place.
  VARIANT& append() {
    VARIANT& value = values_.emplace_back();
    ::VariantInit(&value);
    return value;
  }
  void reserve(std::size_t count) { values_.reserve(count); }

  VARIANT& operator[](std::size_t index) noexcept { return values_[index]; }
  VARIANT* data() noexcept { return values_.data(); }
  std::size_t size() const noexcept { return values_.size(); }
  const std::vector<VARIANT>& values() const noexcept { return values_; }

 private:
  std::vector<VARIANT> values_;
};

}  // namespace rlu
