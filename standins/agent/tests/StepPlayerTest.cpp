// Steps play in order, each at its time, and a step's own side effects cannot reorder them.
#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "StepPlayer.h"

namespace rld {
namespace {

Step Delayed(DWORD delayMs, int line) {
  Step step;
  step.delayMs = delayMs;
  step.line = line;
  return step;
}

class StepPlayerTest : public ::testing::Test, public StepTarget {
 protected:
  void PlayStep(const Step& step, const CommandArguments& args) override {
    played.push_back({step.line, now});
    lastArgs = args;
    if (onPlay) onPlay(step);
  }

  ULONGLONG now = 1000;
  std::vector<DWORD> arms;
  std::vector<std::pair<int, ULONGLONG>> played;
  CommandArguments lastArgs;
  std::function<void(const Step&)> onPlay;
  StepPlayer player{*this, [this](DWORD ms) { arms.push_back(ms); }, [this] { return now; }};
};

TEST_F(StepPlayerTest, PlaysDueStepsAtOnceAndTheRestWhenTheirTimeComes) {
  CommandArguments args;
  args.channel = "A";
  player.Enqueue({Delayed(0, 1), Delayed(0, 2), Delayed(50, 3), Delayed(20, 4)}, args);
  EXPECT_EQ(played, (std::vector<std::pair<int, ULONGLONG>>{{1, 1000}, {2, 1000}}));
  EXPECT_EQ(lastArgs.channel, "A");
  ASSERT_EQ(arms, std::vector<DWORD>{50});

  now = 1030;  // an early timer plays nothing and arms for the rest
  player.Run();
  EXPECT_EQ(played.size(), 2u);
  EXPECT_EQ(arms.back(), 20u);

  now = 1060;
  player.Run();
  EXPECT_EQ(played.back(), (std::pair<int, ULONGLONG>{3, 1060}));
  EXPECT_EQ(arms.back(), 10u);  // delays count from the step before, not from when it played
  now = 1075;
  player.Run();
  EXPECT_EQ(played.back().first, 4);
  EXPECT_TRUE(player.Idle());
}

TEST_F(StepPlayerTest, ACommandArrivingWhileStepsWaitQueuesBehindThem) {
  player.Enqueue({Delayed(100, 1)}, {});
  now = 1010;
  player.Enqueue({Delayed(10, 2)}, {});
  now = 1100;
  player.Run();
  ASSERT_EQ(played.size(), 1u);
  now = 1110;
  player.Run();
  EXPECT_EQ(played.back().first, 2);
}

TEST_F(StepPlayerTest, AStepThatReentersOrClearsKeepsTheOrder) {
  // An outgoing event call lets COM dispatch the timer and new commands inside the step.
  onPlay = [this](const Step& step) {
    if (step.line == 1) {
      player.Run();
      player.Enqueue({Delayed(0, 9)}, {});
    }
    if (step.line == 2) player.Clear();
  };
  player.Enqueue({Delayed(0, 1), Delayed(0, 2), Delayed(0, 3)}, {});
  std::vector<int> lines;
  for (const auto& p : played) lines.push_back(p.first);
  EXPECT_EQ(lines, (std::vector<int>{1, 2}));
  EXPECT_TRUE(player.Idle());
}

TEST_F(StepPlayerTest, AStepThatThrowsIsDroppedAndThePlayerGoesOn) {
  onPlay = [](const Step& step) {
    if (step.line == 1) throw std::bad_alloc();
  };
  player.Enqueue({Delayed(0, 1), Delayed(0, 2), Delayed(10, 3)}, {});
  EXPECT_EQ(played.size(), 2u);
  ASSERT_EQ(arms, std::vector<DWORD>{10});
  now = 1010;
  player.Run();
  EXPECT_EQ(played.back().first, 3);
  EXPECT_TRUE(player.Idle());
}

}  // namespace
}  // namespace rld
