#include <gtest/gtest.h>

#include <string>

#include "com/AnsiText.h"
#include "com/ComGuard.h"

namespace rlu {
namespace {

TEST(AnsiText, NullAndEmptyKeepTheirDifference) {
  EXPECT_EQ(AnsiFromBstr(nullptr).c_str(), nullptr);
  Bstr empty(L"");
  ASSERT_NE(AnsiFromBstr(empty.get()).c_str(), nullptr);
  EXPECT_STREQ(AnsiFromBstr(empty.get()).c_str(), "");
  EXPECT_TRUE(BstrFromAnsi(nullptr).null());
  EXPECT_FALSE(BstrFromAnsi("").null());
  EXPECT_EQ(BstrFromAnsi("").length(), 0u);
}

TEST(AnsiText, RoundTripsTextOfTheThreadCodePage) {
  for (const char* text : {"Payroll", "C:\\Program Files\\Ravenledge\\", "caf\xe9 \xe0 la carte"}) {
    Bstr wide = BstrFromAnsi(text);
    EXPECT_EQ(AnsiFromBstr(wide.get()).str(), text) << text;
  }
}

// Best fit would make "Ｗeather" into "Weather" and every Cyrillic or CJK name into question
// marks; an embedded NUL would cut the text short. Each would name something else, so each is
// refused, and a COM method that meets one answers E_INVALIDARG.
TEST(AnsiText, TextWithoutAnExactFormIsRefused) {
  const std::wstring refused[] = {
      L"\xff37"
      L"eather",
      L"\x041f\x043e\x0433\x043e\x0434\x0430",
      L"\x66f4\x65b0",
      std::wstring(L"Weather\0Evil", 12),
      L"Weather\xd800",
      std::wstring(1, L'\0')};
  for (const std::wstring& text : refused) {
    EXPECT_FALSE(IsAnsiRepresentable(text.data(), text.size()));
    EXPECT_THROW(AnsiFromWide(text.data(), text.size()), UnrepresentableText);
    const Bstr bstr =
        Bstr::Attach(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
    EXPECT_EQ(ComGuard([&] { return AnsiFromBstr(bstr.get()).empty() ? S_FALSE : S_OK; }),
              E_INVALIDARG);
  }
  EXPECT_TRUE(IsAnsiRepresentable(L"Weather", 7));
  EXPECT_TRUE(IsAnsiRepresentable(L"", 0));
}

}  // namespace
}  // namespace rlu
