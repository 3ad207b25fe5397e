// Runs the built rlsvc.exe beside the test program as a user's shell would, with its stdout and
// stderr caught in files, and a product installation of its own for it to work on.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ScratchRegistry.h"
#include "TempDir.h"
#include "com/Handles.h"

namespace rlsvc::test {

struct ToolResult {
  long exitCode = -1;  // -1: it could not be run or did not end within the deadline
  std::string out;
  std::string err;
};

// Runs rlsvc with the arguments (UTF-8, each quoted as the C runtime splits them) and waits for
// its end. Its text output is UTF-8 in a file, as in any redirection.
ToolResult RunTool(const std::vector<std::string>& arguments);

// rlsvc started and left running.
class RunningTool {
 public:
  explicit RunningTool(const std::vector<std::string>& arguments);
  ~RunningTool();
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  // True once its stdout holds the text; false when it ended or the deadline passed first.
  bool WaitForOutput(const std::string& text, DWORD deadlineMs) const;
  // Waits for its end (a run that does not end fails the test and is ended).
  ToolResult Finish();

 private:
  rlu::test::TempDir capture_;
  std::string commandLine_;
  rlu::UniqueHandle process_;
};

// Each line of the text parsed as JSON; a line that is not JSON fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& text);

inline constexpr long kProductVersion = 26;
inline constexpr char kAppPath[] = "C:\\Program Files\\Ravenledge 26";

// An installation of a flavor of its own: registry key, data folder and the sample service guide.
class TestInstallation {
 public:
  explicit TestInstallation(unsigned index = 0, long version = kProductVersion);

  const std::string& flavor() const noexcept { return flavor_; }
  long version() const noexcept { return version_; }
  const std::string& dataPath() const noexcept { return data_.path(); }
  std::string channelFile() const { return data_.file("Components\\RLUpdate\\RLChan.dat"); }
  std::string guideFile() const { return data_.file("Components\\RLUpdate\\ServiceGuide.xml"); }
  std::string file(const std::string& name) const { return data_.file(name); }
  // The installation's registry key, for tests that take values away or change them.
  rlu::test::ScratchKey& key() noexcept { return key_; }
  // --version, --flavor and --app naming this installation.
  std::vector<std::string> product() const;
  // The arguments followed by the product.
  std::vector<std::string> with(std::vector<std::string> arguments) const;

 private:
  rlu::test::TempDir data_;
  long version_;
  std::string flavor_;
  rlu::test::ScratchKey key_;
};

}  // namespace rlsvc::test
