// Owner of one VARIANT (cleared with VariantClear).
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <new>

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

}  // namespace rlu
