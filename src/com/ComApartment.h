// The calling thread's membership of a COM apartment, for the owner's lifetime: a fixture, a
// program's main or a worker thread declares one before any COM object it uses. It leaves the
// apartment only if joining succeeded (S_FALSE, already a member, counts: that join is counted
// too), so a failed join is never balanced by a CoUninitialize it did not earn.
#pragma once

#include <objbase.h>

namespace rlu {

class ComApartment {
 public:
  explicit ComApartment(DWORD model = COINIT_APARTMENTTHREADED) noexcept
      : hr_(::CoInitializeEx(nullptr, model)) {}
  ~ComApartment() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  HRESULT result() const noexcept { return hr_; }

 private:
  HRESULT hr_;
};

}  // namespace rlu
