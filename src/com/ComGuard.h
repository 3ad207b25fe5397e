// Runs the body of a COM method and turns anything it throws into an HRESULT, so no exception
// ever crosses the COM boundary.
#pragma once

#include <windows.h>

#include <new>

namespace rlu {

template <typename Body>
HRESULT ComGuard(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace rlu
