#include "Output.h"

#include <cstdarg>
#include <cstdio>

#include "Outcome.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"

namespace rlsvc {
namespace {

std::string Dump(const Json& value) {
  // A text that is not UTF-8 after all must not end the program.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Utf8FromWide(const wchar_t* text, int length) {
  if (length <= 0) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? size : 0, '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  }
  return utf8;
}

}  // namespace

int Output::Fail(int exitCode, const std::string& message, std::optional<HRESULT> hr) const {
  if (json_) {
    Json error = {{"message", Utf8(message)}, {"exitCode", exitCode}};
    if (hr) {
      error["hresult"] = ResultHex(*hr);
      error["name"] = ResultName(*hr);
      const std::string meaning = ResultMeaning(*hr);
      if (!meaning.empty()) error["meaning"] = meaning;
    }
    std::fprintf(stderr, "%s\n", Dump({{"error", error}}).c_str());
  } else if (hr) {
    std::fprintf(stderr, "rlsvc: %s (%s)\n", message.c_str(), ResultText(*hr).c_str());
  } else {
    std::fprintf(stderr, "rlsvc: %s\n", message.c_str());
  }
  std::fflush(stderr);
  return exitCode;
}

void Output::Write(const Json& value) const {
  std::printf("%s\n", Dump(value).c_str());
  std::fflush(stdout);
}

void Output::Text(const char* format, ...) const {
  if (json_) return;
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  std::fflush(stdout);
}

Json Utf8(BSTR text) {
  if (!text) return nullptr;
  return Utf8FromWide(text, static_cast<int>(::SysStringLen(text)));
}

Json Utf8(const std::string& ansi) {
  const rlu::Bstr wide = rlu::BstrFromAnsi(ansi);
  return Utf8FromWide(wide.get(), static_cast<int>(wide.length()));
}

std::string Ansi(BSTR text) { return text ? rlu::AnsiFromBstr(text).str() : "(none)"; }

}  // namespace rlsvc
