// Stored numbers read as atoi reads them, except that a number beyond the 32-bit range reads as
// the nearest end of it instead of wrapping round.
#include <gtest/gtest.h>

#include <climits>

#include "channelstore/ChannelFileLayout.h"

namespace rlu {
namespace {

TEST(StoredNumberTest, ReadsLikeAtoiAndSaturatesOutOfRange) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {nullptr, 0},
      {"", 0},
      {"abc", 0},
      {"407", 407},
      {"  \t-12", -12},
      {"+7", 7},
      {"12abc", 12},
      {"0x10", 0},
      {"- 5", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      // atoi gives -2147483648, 1215752191 and 2 for these under this runtime.
      {"2147483648", INT_MAX},
      {"99999999999", INT_MAX},
      {"4294967298", INT_MAX},
      {"-2147483649", INT_MIN},
      {"-99999999999999999999999", INT_MIN},
      {"99999999999999999999999", INT_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(channel_file::StoredNumber(c.text), c.expected) << (c.text ? c.text : "(null)");
  }
}

}  // namespace
}  // namespace rlu
