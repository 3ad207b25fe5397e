#include "com/AnsiText.h"

#include <cstring>
#include <new>

namespace rlu {

AnsiString AnsiFromWide(const wchar_t* text, size_t length) {
  if (length == 0) return AnsiString(std::string());
  // Twice the length covers every double-byte code page; ask Windows when that is not enough.
  std::string out(length * 2 + 2, '\0');
  int written = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text, static_cast<int>(length), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
  if (written == 0) {
    const int needed = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text, static_cast<int>(length),
                                             nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return AnsiString(std::string());
    out.assign(static_cast<size_t>(needed), '\0');
    written = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text, static_cast<int>(length), out.data(),
                                    needed, nullptr, nullptr);
  }
  out.resize(static_cast<size_t>(written));
  return AnsiString(std::move(out));
}

Bstr BstrFromAnsi(const char* text) {
  if (!text) return Bstr();
  const int length = static_cast<int>(std::strlen(text));
  if (length == 0) return Bstr(L"");
  const int wide = ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, length, nullptr, 0);
  if (wide <= 0) return Bstr(L"");
  Bstr result = Bstr::Attach(::SysAllocStringLen(nullptr, static_cast<UINT>(wide)));
  if (result.null()) throw std::bad_alloc();
  ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, length, result.get(), wide);
  return result;
}

}  // namespace rlu
