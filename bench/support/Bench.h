// A small timing harness for the benchmarks: runs a piece of work repeatedly and reports the
// best per-iteration time, so a result and its floor measured in the same run can be printed
// side by side with the goal the result is held to.
//
//   const double ours = rlu::bench::Measure([&] { store.getString(...); });
//   const double floor = rlu::bench::Measure([&] { GetPrivateProfileStringA(...); });
//   rlu::bench::Report("cached read", ours, "GetPrivateProfileStringA", floor, "<= 0.01");
//
// A program started with "--once" runs every piece of work once on its smallest installation:
// the test suite does that so the benchmarks cannot rot, and judges no time.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>

namespace rlu::bench {

inline bool& OnceOnly() {
  static bool once = false;
  return once;
}

// Reads the program's arguments; call first in main.
inline void ParseArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--once") == 0) OnceOnly() = true;
  }
}

// Best time of one iteration in microseconds, over `rounds` rounds of at least `minRoundMs`.
template <typename Work>
double Measure(Work&& work, int rounds = 5, double minRoundMs = 50.0) {
  using Clock = std::chrono::steady_clock;
  if (OnceOnly()) {
    rounds = 1;
    minRoundMs = 0;
  }
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    long iterations = 0;
    const auto start = Clock::now();
    double elapsedUs = 0;
    do {
      work();
      ++iterations;
      elapsedUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    } while (elapsedUs < minRoundMs * 1000.0);
    const double perIteration = elapsedUs / static_cast<double>(iterations);
    if (perIteration < best) best = perIteration;
  }
  return best;
}

// Best of `rounds` single runs of `work`, each after an untimed `prepare`.
template <typename Prepare, typename Work>
double MeasureEach(Prepare&& prepare, Work&& work, int rounds = 5) {
  using Clock = std::chrono::steady_clock;
  if (OnceOnly()) rounds = 1;
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    prepare();
    const auto start = Clock::now();
    work();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (us < best) best = us;
  }
  return best;
}

// One line: the result, its floor, their ratio (result / floor) and the goal for that ratio.
inline void Report(const char* what, double us, const char* floorWhat, double floorUs,
                   const char* goal = "") {
  std::printf("%-44s %12.3f us   %-40s %12.3f us   ratio %8.3f   goal %s\n", what, us, floorWhat,
              floorUs, floorUs > 0 ? us / floorUs : 0.0, goal);
  std::fflush(stdout);
}

}  // namespace rlu::bench
