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
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// The goal's bound when it reads "<= N" (N a number, what may follow is explanation); false for a
// goal that is no bound on the ratio.
inline bool GoalBound(const char* goal, double* bound) {
  if (!goal || std::strncmp(goal, "<= ", 3) != 0) return false;
  char* end = nullptr;
  *bound = std::strtod(goal + 3, &end);
  return end != goal + 3;
}

// The goals missed so far by this program, one line each.
inline std::vector<std::string>& Misses() {
  static std::vector<std::string> misses;
  return misses;
}

// A CSV field: quoted, with its quotes doubled.
inline std::string CsvField(const std::string& text) {
  std::string field = "\"";
  for (const char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}

// Appends one row to the CSV file named by RLU_BENCH_CSV, when set (make bench sets it): what,
// floor, unit, figure, floor figure, ratio, goal, and "met" or "missed" for a goal that bounds
// the ratio.
inline void AppendCsv(const std::string& row) {
  const char* path = std::getenv("RLU_BENCH_CSV");
  if (!path || !*path || OnceOnly()) return;
  if (FILE* out = std::fopen(path, "ab")) {
    std::fprintf(out, "%s\r\n", row.c_str());
    std::fclose(out);
  }
}

// One line: the result, its floor, their ratio (result / floor) and the goal for that ratio; a
// goal "<= N" that the ratio misses says so on the line and is listed by ReportMisses. The line
// also goes to the CSV file of the run.
inline void ReportIn(const char* unit, const char* what, double us, const char* floorWhat,
                     double floorUs, const char* goal = "") {
  const double ratio = floorUs > 0 ? us / floorUs : 0.0;
  double bound = 0;
  const bool judged = GoalBound(goal, &bound) && !OnceOnly();
  const bool missed = judged && !(floorUs > 0 && ratio <= bound);
  std::printf("%-44s %12.3f %s   %-40s %12.3f %s   ratio %8.3f   goal %s%s\n", what, us, unit,
              floorWhat, floorUs, unit, ratio, goal, missed ? "   MISSED" : "");
  std::fflush(stdout);
  char numbers[96];
  std::snprintf(numbers, sizeof(numbers), "%.3f,%.3f,%.4f", us, floorUs, ratio);
  std::string row = CsvField(what) + "," + CsvField(floorWhat) + "," + unit + "," + numbers + "," +
                    CsvField(goal ? goal : "") + "," + (judged ? (missed ? "missed" : "met") : "");
  AppendCsv(row);
  if (missed) {
    char line[256];
    std::snprintf(line, sizeof(line), "%s: ratio %.3f, goal %s", what, ratio, goal);
    Misses().push_back(line);
  }
}

inline void Report(const char* what, double us, const char* floorWhat, double floorUs,
                   const char* goal = "") {
  ReportIn("us", what, us, floorWhat, floorUs, goal);
}

// Ends a program's report: the goals it missed, or that it missed none.
inline void ReportMisses(const char* program) {
  if (OnceOnly()) return;
  if (Misses().empty()) {
    std::printf("%s: every goal met\n", program);
  } else {
    for (const std::string& miss : Misses()) std::printf("MISSED %s: %s\n", program, miss.c_str());
  }
  std::fflush(stdout);
}

}  // namespace rlu::bench
