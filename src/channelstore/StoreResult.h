// How a channel store result goes out as an HRESULT, for the service manager and the services
// collection alike.
#pragma once

#include <windows.h>

#include "RLUServiceMgrResults.h"

namespace rlu {

// The answer of a method whose store read failed where the caller must know (Edition,
// GetSharedDownloadDir).
inline constexpr HRESULT kStoreReadFailed = RLU_E_STORE_READ_FAILED;

// 0 is S_OK. The store's failures are small positive numbers, which as they stand would read as
// success codes; they go out as failures that keep the store's number in the low word.
inline HRESULT HResultFromStoreResult(int result) noexcept {
  if (result == 0) return S_OK;
  if (result < 0 || result > 0xFFFF) return E_FAIL;
  return static_cast<HRESULT>(0x80040000u | static_cast<unsigned>(result));
}

}  // namespace rlu
