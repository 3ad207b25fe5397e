// Plays the steps of the commands the agent receives, each at its time, one after the other and
// in the order they were queued. Driven by one timer: `arm` asks to be run again after a delay.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>

#include "Placeholders.h"
#include "Scenario.h"

namespace rld {

class StepTarget {
 public:
  virtual ~StepTarget() = default;
  virtual void PlayStep(const Step& step, const CommandArguments& args) = 0;
};

class StepPlayer {
 public:
  using Arm = std::function<void(DWORD delayMs)>;
  using Clock = std::function<ULONGLONG()>;

  StepPlayer(StepTarget& target, Arm arm, Clock clock = ::GetTickCount64);
  StepPlayer(const StepPlayer&) = delete;
  StepPlayer& operator=(const StepPlayer&) = delete;

  // A step's delay counts from the step queued before it, or from now when nothing waits.
  void Enqueue(const std::vector<Step>& steps, const CommandArguments& args);
  void Clear();
  bool Idle() const noexcept { return queue_.empty(); }
  // Plays every step that is due, then arms the timer for the next. A call made while a step
  // plays (an event's outgoing call lets COM dispatch the timer) returns at once: the loop
  // already running goes on with whatever is due, in order. A step that throws is dropped.
  void Run();

 private:
  struct Queued {
    Step step;
    CommandArguments args;
    ULONGLONG due;
  };

  StepTarget& target_;
  Arm arm_;
  Clock clock_;
  std::deque<Queued> queue_;
  bool playing_ = false;
};

}  // namespace rld
