// A single-threaded COM apartment for the life of a test fixture. Declare it first in the
// fixture, so every COM object is gone before the apartment ends.
#pragma once

#include <objbase.h>

namespace rlu::test {

class Apartment {
 public:
  Apartment() : hr_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~Apartment() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  HRESULT result() const noexcept { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace rlu::test
