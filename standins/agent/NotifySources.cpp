#include "NotifySources.h"

#include <algorithm>

#include "CChNotify.h"
#include "com/ComPtr.h"

namespace rld {

void NotifySources::Add(CChNotify* source) { sources_.push_back(source); }

void NotifySources::Remove(CChNotify* source) noexcept {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
  if (removed_) removed_();
}

void NotifySources::Fire(DISPID dispid, const std::vector<VARIANT>& args) {
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  // Held while they fire: a client may release its last reference from inside its sink.
  std::vector<rlu::ComPtr<IChNotify>> held;
  for (CChNotify* source : sources_) held.emplace_back(static_cast<IChNotify*>(source));
  for (const auto& source : held) static_cast<CChNotify*>(source.get())->Fire(dispid, reversed);
}

}  // namespace rld
