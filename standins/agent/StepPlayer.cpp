#include "StepPlayer.h"

#include <algorithm>
#include <utility>

namespace rld {

StepPlayer::StepPlayer(StepTarget& target, Arm arm, Clock clock)
    : target_(target), arm_(std::move(arm)), clock_(std::move(clock)) {}

void StepPlayer::Enqueue(const std::vector<Step>& steps, const CommandArguments& args) {
  if (steps.empty()) return;
  ULONGLONG due = queue_.empty() ? clock_() : queue_.back().due;
  for (const Step& step : steps) {
    due += step.delayMs;
    queue_.push_back({step, args, due});
  }
  if (!playing_) Run();
}

void StepPlayer::Clear() { queue_.clear(); }

void StepPlayer::Run() {
  if (playing_) return;
  playing_ = true;
  while (!queue_.empty() && queue_.front().due <= clock_()) {
    // Taken out before it plays: the step may clear the queue or queue more behind it.
    Queued next = std::move(queue_.front());
    queue_.pop_front();
    try {
      target_.PlayStep(next.step, next.args);
    } catch (...) {
      // Out of memory while it played: that step is lost, the player and the steps behind it
      // are not (this may run inside a window procedure, which nothing may leave by throwing).
    }
  }
  playing_ = false;
  if (!queue_.empty()) {
    const ULONGLONG now = clock_();
    const ULONGLONG due = queue_.front().due;
    arm_(due > now ? static_cast<DWORD>(std::min<ULONGLONG>(due - now, 0x7FFFFFFF)) : 0);
  }
}

}  // namespace rld
