// A program for checking the test runner: it counts its starts in "starts.txt" in the current
// folder and then behaves as its one argument says.
//   output-once       writes a line to stdout and fails on its first start, passes after
//   stderr-once       the same with its line on stderr only
//   silent-once       fails without a byte of output on its first start, passes after
//   silent-always     fails without a byte of output every time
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
  if (std::strcmp(mode, "pass") == 0) {
    std::printf("[  PASSED  ]\n");
    return 0;
  }
  return 2;
}
