// rlsvc: the update channels of an installed Ravenledge product from the command line, through
// the registered service manager. `rlsvc --help` lists the commands and the exit codes.
#include <objbase.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "Commands.h"
#include "Outcome.h"
#include "Output.h"
#include "Product.h"
#include "RluVersion.h"
#include "com/AnsiText.h"
#include "com/ComApartment.h"

namespace {

using namespace rlsvc;

int ShowToolVersion(const Output& output) {
  if (output.json()) {
    output.Write({{"tool", "rlsvc"},
                  {"version", RLU_VERSION_STRING},
                  {"commit", RLU_BUILD_COMMIT},
                  {"buildDate", RLU_BUILD_DATE}});
  } else {
    Print("rlsvc %s (commit %s, built %s)\n", RLU_VERSION_STRING, RLU_BUILD_COMMIT, RLU_BUILD_DATE);
  }
  return kExitOk;
}

int Run(const Options& options, const Output& output) {
  const Command& command = *options.command;
  if (command.run) return command.run(options, output);
  OpenProduct product;
  if (const int code = Open(options, output, &product); code != kExitOk) return code;
  return command.runOnProduct(product, options, output);
}

// The arguments in the ANSI code page the product stores its texts in, each exactly: a text the
// code page cannot hold is refused rather than stored as look-alikes or question marks.
bool ArgumentsInAnsi(int argc, wchar_t** argv, std::vector<std::string>* words, int* refused) {
  for (int i = 1; i < argc; ++i) {
    try {
      words->push_back(rlu::AnsiFromWide(argv[i], wcslen(argv[i])).str());
    } catch (const rlu::UnrepresentableText&) {
      *refused = i;
      return false;
    }
  }
  return true;
}

// A tool whose output has gone is not heard any more: it ends with a failure.
int Finished(int code) {
  if (!OutputLost() || code != kExitOk) return code;
  WriteErr("rlsvc: the output could not be written\n");
  return kExitFailed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> words;
  int refused = 0;
  if (!ArgumentsInAnsi(argc, argv, &words, &refused)) {
    bool json = false;
    for (int i = 1; i < argc; ++i) {
      json = json || _wcsicmp(argv[i], L"--json") == 0 || _wcsicmp(argv[i], L"/json") == 0;
    }
    return Finished(Output(json).Fail(
        kExitUsage, "argument " + std::to_string(refused) +
                        " holds characters that the ANSI code page (" + std::to_string(::GetACP()) +
                        ") cannot hold: the product stores its texts in that code page, so "
                        "nothing was changed"));
  }
  Options options;
  std::string error;
  const bool valid = ParseCommandLine(words, &options, &error);
  const Output output(valid ? options.json : AsksForJson(words));
  if (!valid) {
    const std::string hint =
        options.command ? Synopsis(*options.command) + " (rlsvc help " + options.command->name + ")"
                        : std::string("rlsvc --help lists the commands");
    return Finished(output.Fail(kExitUsage, error + "\n" + hint));
  }
  if (options.help) {
    WriteOut(options.command ? CommandHelp(*options.command) : UsageText());
    return Finished(kExitOk);
  }
  if (options.toolVersion) return Finished(ShowToolVersion(output));
  int code;
  {
    const rlu::ComApartment apartment;
    if (FAILED(apartment.result())) {
      return Finished(output.Fail(kExitFailed, "cannot start COM", E_UNEXPECTED));
    }
    code = Run(options, output);
  }
  return Finished(code);
}
