// How a command of rlsvc ends: the exit codes scripts test for, and the texts of the HRESULTs the
// service manager answers.
#pragma once

#include <windows.h>

#include <string>

namespace rlsvc {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,     // the operation failed; its HRESULT is printed
  kExitUsage = 2,      // bad command line; nothing was changed
  kExitNotFound = 3,   // the product is not installed as named
  kExitBusy = 4,       // another update runs, or another service manager holds the update lock
  kExitCancelled = 5,  // Ctrl+C
  kExitAbandoned = 6,  // a second Ctrl+C: ended without waiting for the update agent
};

// The HRESULT as eight hex digits, "0x8004F101".
std::string ResultHex(HRESULT hr);
// Its name where known ("E_FAIL", "E_ACCESSDENIED"), else its hex form.
std::string ResultName(HRESULT hr);
// What it means for a user of the update system; the system's own text (FormatMessage) for codes
// without a text of ours; empty when there is neither.
std::string ResultMeaning(HRESULT hr);
// The name, and the meaning in brackets where there is one.
std::string ResultText(HRESULT hr);

// 0 for success, kExitBusy for the refusals that mean "try again later", else kExitFailed.
int ExitCodeFor(HRESULT hr);

}  // namespace rlsvc
