#include "com/AnsiText.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <new>

namespace rlu {
namespace {

// Every ANSI text of the system ends in a file, registry or channel store call, and those decode
// it with the process's ANSI code page, whatever the calling thread's locale says. Converting
// with the same code page keeps a text the same text for its whole trip; a text that code page
// cannot carry is refused like any other (a thread set to Japanese in a Western process gets
// E_INVALIDARG for "日本", not a folder that reads back as "“ú–{").
constexpr UINT kTextCodePage = CP_ACP;

// The text in the process's code page, when that code page can carry it exactly. Windows maps
// what it cannot carry to a best-fit look-alike or the default character without failing, and
// the flags that forbid this are refused for some code pages (UTF-8 among them); a round trip
// catches every such loss the same way in every code page.
bool ExactAnsi(const wchar_t* text, size_t length, std::string* out) {
  out->clear();
  if (length == 0) return true;
  if (std::wmemchr(text, L'\0', length) || length > INT_MAX / 4) return false;
  // Every ANSI code page carries the ASCII characters as themselves, so the common case needs
  // no conversion and no round trip.
  if (std::all_of(text, text + length, [](wchar_t c) { return c < 0x80; })) {
    out->assign(text, text + length);
    return true;
  }
  const int wideLength = static_cast<int>(length);
  const int needed =
      ::WideCharToMultiByte(kTextCodePage, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  out->assign(static_cast<size_t>(needed), '\0');
  if (::WideCharToMultiByte(kTextCodePage, 0, text, wideLength, out->data(), needed, nullptr,
                            nullptr) != needed) {
    return false;
  }
  const int back = ::MultiByteToWideChar(kTextCodePage, 0, out->data(), needed, nullptr, 0);
  if (back != wideLength) return false;
  std::wstring again(length, L'\0');
  ::MultiByteToWideChar(kTextCodePage, 0, out->data(), needed, again.data(), back);
  return std::wmemcmp(again.data(), text, length) == 0;
}

}  // namespace

AnsiString AnsiFromWide(const wchar_t* text, size_t length) {
  std::string out;
  if (!ExactAnsi(text, length, &out)) throw UnrepresentableText();
  return AnsiString(std::move(out));
}

bool IsAnsiRepresentable(const wchar_t* text, size_t length) {
  std::string out;
  return ExactAnsi(text, length, &out);
}

Bstr BstrFromAnsi(const char* text) {
  if (!text) return Bstr();
  const int length = static_cast<int>(std::strlen(text));
  if (length == 0) return Bstr(L"");
  if (std::all_of(text, text + length,
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    Bstr ascii = Bstr::Attach(::SysAllocStringLen(nullptr, static_cast<UINT>(length)));
    if (ascii.null()) throw std::bad_alloc();
    std::copy(text, text + length, ascii.get());
    return ascii;
  }
  const int wide = ::MultiByteToWideChar(kTextCodePage, 0, text, length, nullptr, 0);
  if (wide <= 0) return Bstr(L"");
  Bstr result = Bstr::Attach(::SysAllocStringLen(nullptr, static_cast<UINT>(wide)));
  if (result.null()) throw std::bad_alloc();
  ::MultiByteToWideChar(kTextCodePage, 0, text, length, result.get(), wide);
  return result;
}

std::wstring WideFromAnsi(const std::string& text) {
  const Bstr wide = BstrFromAnsi(text);
  return std::wstring(wide.get(), wide.length());
}

}  // namespace rlu
