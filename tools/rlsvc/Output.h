// Where rlsvc writes: text for people, or with --json one JSON document on stdout (a JSON line per
// event for `update`) and errors as a JSON object on stderr. The tool's texts are in the ANSI code
// page the product stores; they reach a console as UTF-16 and a pipe or file as UTF-8. A write that
// fails is remembered, so that the tool ends with a failure instead of running on unheard.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace rlsvc {

using Json = nlohmann::json;

class Output {
 public:
  explicit Output(bool json) : json_(json) {}

  bool json() const noexcept { return json_; }

  // Reports a failure on stderr, with the HRESULT where one caused it; answers `exitCode`.
  int Fail(int exitCode, const std::string& message, std::optional<HRESULT> hr = {}) const;
  // One JSON value on one line of stdout, flushed at once.
  void Write(const Json& value) const;
  // Text for people; nothing in JSON mode.
  void Text(const char* format, ...) const __attribute__((format(gnu_printf, 2, 3)));

 private:
  bool json_;
};

// Text for people on stdout, in JSON mode too (callers choose).
void Print(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
// The ANSI text as it stands, on stdout or stderr.
void WriteOut(const std::string& ansi);
void WriteErr(const std::string& ansi);
// UTF-8 text (JSON) as it stands on stdout or stderr.
void WriteUtf8Out(const std::string& utf8);
void WriteUtf8Err(const std::string& utf8);

// True once a write to stdout or stderr has failed (a closed pipe, a full disk).
bool OutputLost() noexcept;
// Called once, from the first failed write on (on whichever thread wrote).
void OnOutputLost(void (*callback)());

// JSON texts are UTF-8: from a BSTR (null for a null BSTR) and from an ANSI text of ours.
Json Utf8(BSTR text);
Json Utf8(const std::string& ansi);

// The text in the ANSI code page; "(none)" for a null BSTR.
std::string Ansi(BSTR text);

}  // namespace rlsvc
