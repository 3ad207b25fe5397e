// A program for checking the test runner: it counts its starts in "starts.txt" in the current
// folder and then behaves as its one argument says.
//   output-once       writes a line to stdout and fails on its first start, passes after
//   stderr-once       the same with its line on stderr only
//   silent-once       fails without a byte of output on its first start, passes after
//   silent-always     fails without a byte of output every time
//   wine-only-once    fails on its first start with only lines that Wine itself writes
//   wine-and-own      writes a Wine line and one of its own, and fails every time
//   not-started-once  a test that could not start a program: fails on its first start, saying so
//   pass              writes a line and passes
#include <cstdio>
#include <cstring>

namespace {

int CountStart() {
  int starts = 0;
  if (std::FILE* in = std::fopen("starts.txt", "r")) {
    if (std::fscanf(in, "%d", &starts) != 1) starts = 0;
    std::fclose(in);
  }
  ++starts;
  if (std::FILE* out = std::fopen("starts.txt", "w")) {
    std::fprintf(out, "%d\n", starts);
    std::fclose(out);
  }
  return starts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const char* mode = argv[1];
  const int starts = CountStart();
  if (std::strcmp(mode, "output-once") == 0) {
    std::printf(starts == 1 ? "[  FAILED  ] on the first start\n" : "[  PASSED  ]\n");
    return starts == 1 ? 1 : 0;
  }
  if (std::strcmp(mode, "stderr-once") == 0) {
    if (starts > 1) return 0;
    std::fprintf(stderr, "failing on the first start\n");
    return 1;
  }
  if (std::strcmp(mode, "silent-once") == 0) {
    if (starts == 1) return 1;
    std::printf("[  PASSED  ] on the second start\n");
    return 0;
  }
  if (std::strcmp(mode, "silent-always") == 0) return 3;
  if (std::strcmp(mode, "wine-only-once") == 0) {
    if (starts > 1) return 0;
    std::fprintf(stderr, "wine: failed to start the program\n0024:err:module:load failed\n");
    return 1;
  }
  if (std::strcmp(mode, "wine-and-own") == 0) {
    std::fprintf(stderr, "0024:fixme:ole:something not done\n");
    std::printf("[  FAILED  ] a real failure\n");
    return 1;
  }
  if (std::strcmp(mode, "not-started-once") == 0) {
    std::printf("[ RUN      ] Probe.RunsAProgram\n");
    if (starts > 1) return 0;
    std::fprintf(stderr, "rlu-start-failure: cannot start \"helper.exe\": error 1455\n");
    std::printf("[  FAILED  ] Probe.RunsAProgram\n");
    return 1;
  }
  if (std::strcmp(mode, "pass") == 0) {
    std::printf("[  PASSED  ]\n");
    return 0;
  }
  return 2;
}
