// Runs the second call of a pair when the scope ends, however it ends, for pairs that have no
// owner type of their own:
//
//   store.setUseWindowsProfileFunctions(1);
//   const ScopeGuard cachedAgain([&store]() noexcept { store.setUseWindowsProfileFunctions(0); });
#pragma once

#include <type_traits>
#include <utility>

namespace rlu {

template <typename Action>
class [[nodiscard]] ScopeGuard {
  // It runs from a destructor: an action that could throw would end the process.
  static_assert(std::is_nothrow_invocable_v<Action&>, "a scope guard's action is noexcept");

 public:
  explicit ScopeGuard(Action action) noexcept(std::is_nothrow_move_constructible_v<Action>)
      : action_(std::move(action)) {}
  ~ScopeGuard() { action_(); }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  Action action_;
};

}  // namespace rlu
