// Where rlsvc writes: text for people, or with --json one JSON document on stdout (a JSON line per
// event for `update`) and errors as a JSON object on stderr.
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
  void Text(const char* format, ...) const __attribute__((format(printf, 2, 3)));

 private:
  bool json_;
};

// JSON texts are UTF-8: from a BSTR (null for a null BSTR) and from an ANSI text of ours.
Json Utf8(BSTR text);
Json Utf8(const std::string& ansi);

// The text in the console's code page; "(none)" for a null BSTR.
std::string Ansi(BSTR text);

}  // namespace rlsvc
