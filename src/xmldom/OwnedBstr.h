// Owner of one cached BSTR inside a DOM wrapper. The wrappers hand out references to the held
// text, so the slot itself must stay put; it is never copied.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <utility>

namespace rlu {
namespace xmldom {

class OwnedBstr {
 public:
  OwnedBstr() noexcept = default;
  ~OwnedBstr() { ::SysFreeString(value_); }
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;

  // Frees the held text and keeps `value` (which may be null) instead.
  void reset(BSTR value = nullptr) noexcept { ::SysFreeString(std::exchange(value_, value)); }
  const BSTR& get() const noexcept { return value_; }

 private:
  BSTR value_ = nullptr;
};

}  // namespace xmldom
}  // namespace rlu
