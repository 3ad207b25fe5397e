/*
 * Turns an HRESULT into the texts and the exit code that rlsvc reports. One table holds the known
 * codes, and the name, the meaning and the exit code are all looked up there through Find, so they
 * agree for a given code. Codes outside the table fall back to their hex form, the system's
 * message and kExitFailed.
 */
#include "Outcome.h"

#include <cstdio>

#include "RLUServiceMgrResults.h"

namespace rlsvc {
namespace {

// A null name makes ResultName show the number instead. The meaning is never null, but may be
// empty where the name says enough. The busy flag alone decides between kExitBusy and kExitFailed.
struct KnownResult {
  HRESULT value;
  const char* name;
  const char* meaning;
  bool busy;
};

// The service manager's own codes go out by number and text (scripts match the number), as the
// README's JSON shows; their names are the contract's, from the result codes' header.
constexpr KnownResult kKnown[] = {
    {RLU_E_REFUSED_UPDATING, nullptr,
     "an update is in progress, or the update agent did not become idle in time", true},
    {RLU_E_REFUSED_BUSY, nullptr, "the update agent is busy (state 3)", true},
    {RLU_E_CANCELLED_NOT_IDLE, nullptr,
     "the running update was cancelled, but the update agent did not become idle in time", false},
    {RLU_E_MUTEX_NOT_ACQUIRED, nullptr,
     "another service manager holds the update lock (not acquired within 5 s)", true},
    {static_cast<HRESULT>(0x80040004), nullptr,
     "no update agent status is published (the agent is not running)", false},
    {RLU_E_STORE_READ_FAILED, nullptr, "a channel file read failed", false},
    {RLU_E_AGENT_NOT_REGISTERED, nullptr, "the update agent's registration cannot be read",
     false},
    {RLU_E_AGENT_NO_VERSION_INFO, nullptr,
     "the update agent's program has no version information", false},
    {RLU_E_AGENT_VERSION_UNREADABLE, nullptr,
     "the update agent's version information cannot be read", false},
    {S_OK, "S_OK", "", false},
    {S_FALSE, "S_FALSE", "", false},
    {E_FAIL, "E_FAIL", "", false},
    {E_INVALIDARG, "E_INVALIDARG", "", false},
    {E_NOTIMPL, "E_NOTIMPL", "", false},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "", false},
    {E_POINTER, "E_POINTER", "", false},
    {E_UNEXPECTED, "E_UNEXPECTED", "", false},
    {E_ACCESSDENIED, "E_ACCESSDENIED", "access denied", false},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG", "the class is not registered", false},
    {CO_E_SERVER_EXEC_FAILURE, "CO_E_SERVER_EXEC_FAILURE", "the update agent could not be started",
     false},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "ERROR_PATH_NOT_FOUND", "no such folder", false},
};

const KnownResult* Find(HRESULT hr) {
  for (const KnownResult& known : kKnown) {
    if (known.value == hr) return &known;
  }
  return nullptr;
}

}  // namespace

std::string ResultHex(HRESULT hr) {
  char text[16];
  // HRESULT is signed, so it is cast before printing. The text takes 10 characters and a
  // terminator, which the 16 bytes hold.
  std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

std::string ResultName(HRESULT hr) {
  const KnownResult* known = Find(hr);
  return known && known->name ? known->name : ResultHex(hr);
}

std::string ResultMeaning(HRESULT hr) {
  // A known code ends the search even with an empty meaning: E_FAIL gives an empty text and the
  // system is not asked.
  if (const KnownResult* known = Find(hr)) return known->meaning;
  char* text = nullptr;
  // The system allocates the buffer, which is why it goes back with LocalFree. Inserts are ignored
  // because a message with placeholders such as %1 would otherwise need arguments.
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string meaning = length && text ? std::string(text, length) : std::string();
  if (text) ::LocalFree(text);
  // The system's texts end in a full stop and a line break.
  while (!meaning.empty() && (meaning.back() == '\n' || meaning.back() == '\r' ||
                              meaning.back() == ' ' || meaning.back() == '.')) {
    meaning.pop_back();
  }
  return meaning;
}

// The hex form is added just for failures that have a name, so that it does not appear twice.
// E_ACCESSDENIED gives "E_ACCESSDENIED 0x80070005: access denied", E_FAIL gives "E_FAIL
// 0x80004005", and S_FALSE stays "S_FALSE".
std::string ResultText(HRESULT hr) {
  const std::string meaning = ResultMeaning(hr);
  std::string text = ResultName(hr);
  if (text != ResultHex(hr) && FAILED(hr)) text += " " + ResultHex(hr);
  if (!meaning.empty()) text += ": " + meaning;
  return text;
}

int ExitCodeFor(HRESULT hr) {
  // Other success codes count too, so S_FALSE also ends with 0.
  if (SUCCEEDED(hr)) return kExitOk;
  const KnownResult* known = Find(hr);
  return known && known->busy ? kExitBusy : kExitFailed;
}

}  // namespace rlsvc
