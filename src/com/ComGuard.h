// Runs the body of a COM method and turns anything it throws into an HRESULT, so no exception
// ever crosses the COM boundary.
#pragma once

#include <windows.h>

#include <new>

#include "com/UnrepresentableText.h"

namespace rlu {

template <typename Body>
HRESULT ComGuard(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const UnrepresentableText&) {
    // A name or path the caller gave that the system's ANSI text cannot carry unchanged.
    return E_INVALIDARG;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace rlu
