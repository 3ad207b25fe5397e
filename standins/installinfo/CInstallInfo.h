// A channel's install-info object: answers whether an installation waits for the channel, from
// the channel's install-pending flag (InstallPendingFlags.h), read afresh on every question.
#pragma once

#include <string>

#include "RLDAgent_h.h"
#include "com/ComObject.h"

namespace rld {

class CInstallInfo final : public rlu::ComObject<CInstallInfo, IRLDInstallInfo> {
 public:
  explicit CInstallInfo(std::string channel) : channel_(std::move(channel)) {}

  // IRLDInstallInfo:
  STDMETHODIMP GetChannel(BSTR* channel) noexcept override;
  STDMETHODIMP GetProgID(BSTR* progId) noexcept override;
  STDMETHODIMP SetInstallPending(long pending) noexcept override;
  STDMETHODIMP ClearInstallPending() noexcept override;
  STDMETHODIMP IsInstallPending(long* pending) noexcept override;

 private:
  ~CInstallInfo() override = default;
  friend class rlu::ComObject<CInstallInfo, IRLDInstallInfo>;

  std::string channel_;
};

}  // namespace rld
