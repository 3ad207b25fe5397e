// The notification objects alive in this process: an event the agent raises goes to each. The
// agent hears when one goes, so that it can end once the last client has gone.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <functional>
#include <vector>

namespace rld {

class CChNotify;

class NotifySources {
 public:
  explicit NotifySources(std::function<void()> removed = {}) : removed_(std::move(removed)) {}
  NotifySources(const NotifySources&) = delete;
  NotifySources& operator=(const NotifySources&) = delete;

  void Add(CChNotify* source);
  void Remove(CChNotify* source) noexcept;
  // `args` in declaration order; they are handed to the sinks in reverse, as Invoke takes them.
  void Fire(DISPID dispid, const std::vector<VARIANT>& args);

 private:
  std::function<void()> removed_;
  std::vector<CChNotify*> sources_;
};

}  // namespace rld
