// A small timing harness for the benchmarks: runs a piece of work repeatedly and reports the
// best per-iteration time, so a result and its floor measured in the same run can be printed
// side by side.
//
//   const double ours = rlu::bench::Measure([&] { store.getString(...); });
//   const double floor = rlu::bench::Measure([&] { GetPrivateProfileStringA(...); });
//   rlu::bench::Report("cached read", ours, "GetPrivateProfileStringA", floor);
#pragma once

#include <chrono>
#include <cstdio>

namespace rlu::bench {

// Best time of one iteration in microseconds, over `rounds` rounds of at least `minRoundMs`.
template <typename Work>
double Measure(Work&& work, int rounds = 5, double minRoundMs = 50.0) {
  using Clock = std::chrono::steady_clock;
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

// One line: the result, its floor and their ratio.
inline void Report(const char* what, double us, const char* floorWhat, double floorUs) {
  std::printf("%-36s %12.3f us   %-36s %12.3f us   ratio %.3f\n", what, us, floorWhat, floorUs,
              floorUs > 0 ? us / floorUs : 0.0);
  std::fflush(stdout);
}

}  // namespace rlu::bench
