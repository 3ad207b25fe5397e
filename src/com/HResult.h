// Early-return helpers for HRESULTs and Win32 results.
#pragma once

#include <windows.h>

namespace rlu {

// A failed Win32 call must never turn into S_OK: a missing last error becomes E_FAIL.
inline HRESULT HResultFromLastError() noexcept {
  const DWORD error = ::GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace rlu

#define RLU_RETURN_IF_FAILED(expr)       \
  do {                                   \
    const HRESULT rlu_hr_ = (expr);      \
    if (FAILED(rlu_hr_)) return rlu_hr_; \
  } while (0)

#define RLU_RETURN_LAST_ERROR_IF(condition)              \
  do {                                                   \
    if (condition) return ::rlu::HResultFromLastError(); \
  } while (0)

#define RLU_RETURN_IF_NULL_ALLOC(ptr)           \
  do {                                          \
    if ((ptr) == nullptr) return E_OUTOFMEMORY; \
  } while (0)
