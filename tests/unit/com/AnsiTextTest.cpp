#include <gtest/gtest.h>

#include "com/AnsiText.h"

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

}  // namespace
}  // namespace rlu
