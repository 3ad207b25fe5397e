/*
 * Answers for the single channel given at construction: its name and ProgID come from channel_,
 * while the pending calls go to the registry, so objects of one channel share one flag.
 */
#include "CInstallInfo.h"

#include "InstallInfoIds.h"
#include "InstallPendingFlags.h"
#include "com/AnsiText.h"
#include "com/ComGuard.h"

namespace rld {

STDMETHODIMP CInstallInfo::GetChannel(BSTR* channel) noexcept {
  if (!channel) return E_POINTER;
  *channel = nullptr;
  // The out pointer is already null here, so a failure leaves no stale value; release() passes the
  // string to the caller, who frees it.
  return rlu::ComGuard([&] {
    *channel = rlu::BstrFromAnsi(channel_).release();
    return S_OK;
  });
}

STDMETHODIMP CInstallInfo::GetProgID(BSTR* progId) noexcept {
  if (!progId) return E_POINTER;
  *progId = nullptr;
  return rlu::ComGuard([&] {
    *progId = rlu::BstrFromAnsi(InstallInfoProgId(channel_)).release();
    return S_OK;
  });
}

STDMETHODIMP CInstallInfo::SetInstallPending(long pending) noexcept {
  // Any nonzero value counts as pending: -1 is stored as 1.
  return rlu::ComGuard([&] { return SetInstallPendingFlag(channel_, pending != 0); });
}

STDMETHODIMP CInstallInfo::ClearInstallPending() noexcept {
  return rlu::ComGuard([&] { return SetInstallPendingFlag(channel_, false); });
}

STDMETHODIMP CInstallInfo::IsInstallPending(long* pending) noexcept {
  if (!pending) return E_POINTER;
  *pending = 0;
  return rlu::ComGuard([&] { return ReadInstallPendingFlag(channel_, pending); });
}

}  // namespace rld
