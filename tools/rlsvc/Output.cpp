/*
 * Brings the tool's texts and JSON to stdout and stderr. Callers hand over ANSI or UTF-8 text;
 * both are widened to UTF-16 and end in WriteHandle, which decides by the kind of handle what is
 * really written. A failed write sets one process-wide flag and runs the registered callback,
 * while the writing functions themselves return nothing, so a caller learns of the loss through
 * OutputLost or that callback. Output adds the choice between text and JSON on top.
 */
#include "Output.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Outcome.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"

namespace rlsvc {
namespace {

std::atomic<bool> g_lost{false};
std::atomic<void (*)()> g_onLost{nullptr};

void Lost() {
  // The exchange lets one thread through, even if two writes fail together. It also stops a
  // callback that writes from calling itself again. A callback registered after the first loss is
  // not run.
  if (g_lost.exchange(true)) return;
  if (void (*callback)() = g_onLost.load()) callback();
}

// Indent -1 keeps the value on one line, so the line break the callers add ends it.
std::string Dump(const Json& value) {
  // A text that is not UTF-8 after all must not end the program.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The length is passed explicitly, so embedded null characters are kept and no terminator is
// counted. The first call only measures, the second converts.
std::string Utf8FromWide(const wchar_t* text, int length) {
  if (length <= 0) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? size : 0, '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  }
  return utf8;
}

std::wstring WideFromUtf8(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(size > 0 ? size : 0, L'\0');
  if (size > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
  }
  return wide;
}

// Writes the whole text to the standard handle: UTF-16 to a console, UTF-8 bytes to anything else.
void WriteHandle(DWORD which, const std::wstring& wide, const std::string* utf8) {
  const HANDLE handle = ::GetStdHandle(which);
  // A process without this standard handle has nowhere to write; that does not count as lost
  // output.
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return;
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console, which makes it the test for one. A redirected
  // handle goes on to the byte path below.
  if (::GetConsoleMode(handle, &mode)) {
    DWORD written = 0;
    if (!wide.empty() && (!::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()),
                                           &written, nullptr) ||
                          written != wide.size())) {
      Lost();
    }
    return;
  }
  // Lines end in CR LF, as a Windows program's text output does.
  std::string bytes;
  // Text that came as UTF-8 is written from its original bytes, not from the widened copy.
  for (const char c : utf8 ? *utf8 : Utf8FromWide(wide.data(), static_cast<int>(wide.size()))) {
    // "a\n" goes out as three bytes. Texts must therefore carry a bare line feed, or the carriage
    // return would be doubled.
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  size_t done = 0;
  // A write may take fewer bytes than offered, so the rest is sent in further rounds. A write of 0
  // bytes counts as a failure, since the loop would otherwise not end.
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                     nullptr) ||
        written == 0) {
      Lost();
      return;
    }
    done += written;
  }
}

void WriteAnsi(DWORD which, const std::string& ansi) {
  WriteHandle(which, rlu::WideFromAnsi(ansi), nullptr);
}

void WriteUtf8(DWORD which, const std::string& utf8) {
  WriteHandle(which, WideFromUtf8(utf8), &utf8);
}

std::string Format(const char* format, va_list arguments) {
  va_list copy;
  // Measuring uses up a va_list, so it works on a copy and leaves the original for the real
  // formatting. The buffer has one byte more than the measured size, for the terminator.
  va_copy(copy, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (size <= 0) return std::string();
  std::vector<char> text(static_cast<size_t>(size) + 1);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  return std::string(text.data(), static_cast<size_t>(size));
}

}  // namespace

void WriteOut(const std::string& ansi) { WriteAnsi(STD_OUTPUT_HANDLE, ansi); }
void WriteErr(const std::string& ansi) { WriteAnsi(STD_ERROR_HANDLE, ansi); }
void WriteUtf8Out(const std::string& utf8) { WriteUtf8(STD_OUTPUT_HANDLE, utf8); }
void WriteUtf8Err(const std::string& utf8) { WriteUtf8(STD_ERROR_HANDLE, utf8); }

bool OutputLost() noexcept { return g_lost.load(); }
void OnOutputLost(void (*callback)()) { g_onLost.store(callback); }

void Print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = Format(format, arguments);
  va_end(arguments);
  WriteOut(text);
}

// The exit code is handed back unchanged so that a caller can report and return in one statement.
// In text mode a message "cannot open" with E_FAIL reads "rlsvc: cannot open (E_FAIL 0x80004005)";
// without an HRESULT the brackets are left out.
int Output::Fail(int exitCode, const std::string& message, std::optional<HRESULT> hr) const {
  if (json_) {
    Json error = {{"message", Utf8(message)}, {"exitCode", exitCode}};
    if (hr) {
      error["hresult"] = ResultHex(*hr);
      error["name"] = ResultName(*hr);
      const std::string meaning = ResultMeaning(*hr);
      if (!meaning.empty()) error["meaning"] = Utf8(meaning);
    }
    WriteUtf8Err(Dump({{"error", error}}) + "\n");
  } else if (hr) {
    WriteErr("rlsvc: " + message + " (" + ResultText(*hr) + ")\n");
  } else {
    WriteErr("rlsvc: " + message + "\n");
  }
  return exitCode;
}

void Output::Write(const Json& value) const { WriteUtf8Out(Dump(value) + "\n"); }

void Output::Text(const char* format, ...) const {
  if (json_) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string text = Format(format, arguments);
  va_end(arguments);
  WriteOut(text);
}

// The argument's type chooses the decoding: a BSTR is read as UTF-16, a std::string as ANSI. A
// std::string that already holds UTF-8 must not be passed to the other overload, which would
// convert it twice.
Json Utf8(BSTR text) {
  if (!text) return nullptr;
  return Utf8FromWide(text, static_cast<int>(::SysStringLen(text)));
}

Json Utf8(const std::string& ansi) {
  const rlu::Bstr wide = rlu::BstrFromAnsi(ansi);
  return Utf8FromWide(wide.get(), static_cast<int>(wide.length()));
}

std::string Ansi(BSTR text) {
  if (!text) return "(none)";
  // Text the code page cannot hold is named as such rather than shown as look-alikes.
  try {
    return rlu::AnsiFromBstr(text).str();
  } catch (const rlu::UnrepresentableText&) {
    return "(text outside the ANSI code page)";
  }
}

}  // namespace rlsvc
