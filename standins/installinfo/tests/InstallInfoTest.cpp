// The install-info objects in process: their names, the channel lists, and the answer that
// follows the channel's install-pending flag.
#include <gtest/gtest.h>

#include "CInstallInfo.h"
#include "InstallInfoIds.h"
#include "InstallPendingFlags.h"
#include "ScratchRegistry.h"
#include "com/AnsiText.h"

namespace rld {
namespace {

// The ProgID embeds the channel name twice and ends in ".1"; the version-independent form drops
// that suffix. The class identifier is derived from the name alone, so repeated calls must agree
// and a longer name such as "Tax0" must give another class.
TEST(InstallInfoIds, FormTheProgIdAndAStableClassIdentifierPerChannel) {
  EXPECT_EQ(InstallInfoProgId("Tarn0"), "RLDInstallInfoTarn0.RLDInstallPendingTarn0.1");
  EXPECT_EQ(InstallInfoVersionIndependentProgId("Tax"), "RLDInstallInfoTax.RLDInstallPendingTax");
  const CLSID tax = InstallInfoClsid("Tax");
  EXPECT_EQ(tax, InstallInfoClsid("Tax"));
  EXPECT_EQ(tax, InstallInfoClsid("tAX")) << "ProgIDs ignore case, and so does their class";
  EXPECT_NE(tax, InstallInfoClsid("Tax0"));
  // The top four bits of Data3 hold the GUID version.
  EXPECT_EQ(tax.Data3 >> 12, 8) << "a custom (version 8) GUID";
  // The top two bits of the first Data4 byte must be binary 10, the RFC variant.
  EXPECT_EQ(tax.Data4[0] & 0xC0, 0x80);
}

// Commas, semicolons and spaces separate names, and empty pieces are dropped, so ",,A," gives just
// "A". One bad name rejects the whole list, as "A,B.C" shows, and so does a list without names.
// The longest name accepted has 110 characters.
TEST(InstallInfoIds, TakeOnlyPlainChannelNames) {
  const struct {
    std::wstring list;
    bool valid;
    std::vector<std::string> channels;
  } kCases[] = {
      {L"Tarn0", true, {"Tarn0"}},
      {L"A,B;C  D_1,-x-", true, {"A", "B", "C", "D_1", "-x-"}},
      {L",,A,", true, {"A"}},
      {L"", false, {}},
      {L" , ", false, {}},
      {L"A,B.C", false, {}},
      {L"A\\B", false, {}},
      {L"Caf\u00e9", false, {}},
      {std::wstring(110, L'a'), true, {std::string(110, 'a')}},
      {std::wstring(111, L'a'), false, {}},
  };
  for (const auto& c : kCases) {
    // The preset content proves that a rejected list leaves the output vector as it was.
    std::vector<std::string> channels = {"untouched"};
    EXPECT_EQ(ParseChannelList(c.list, &channels), c.valid)
        << rlu::AnsiFromWide(c.list.c_str(), c.list.size()).str();
    const std::vector<std::string> expected =
        c.valid ? c.channels : std::vector<std::string>{"untouched"};
    EXPECT_EQ(channels, expected);
  }
}

class InstallInfoObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    channel = "I" + rlu::test::UniqueFlavor();
    ASSERT_EQ(CInstallInfo::Create(&info, channel), S_OK);
  }
  // The flag lives in the registry and would outlast the test process.
  void TearDown() override {
    ::RegDeleteKeyValueA(HKEY_CURRENT_USER, kInstallPendingKey, channel.c_str());
  }
  // Starts from -1 so that an answer that was never written cannot pass for 0 or 1.
  long Pending() {
    long pending = -1;
    EXPECT_EQ(info->IsInstallPending(&pending), S_OK);
    return pending;
  }

  std::string channel;
  rlu::ComPtr<IRLDInstallInfo> info;
};

TEST_F(InstallInfoObjectTest, AnswersTheChannelsFlagAsItIsNow) {
  EXPECT_EQ(Pending(), 0) << "no flag yet";
  ASSERT_EQ(SetInstallPendingFlag(channel, true), S_OK);
  EXPECT_EQ(Pending(), 1);
  EXPECT_EQ(info->ClearInstallPending(), S_OK);
  EXPECT_EQ(Pending(), 0);
  EXPECT_EQ(info->SetInstallPending(-1), S_OK);
  EXPECT_EQ(Pending(), 1) << "any non-zero value sets it";

  // Written by hand as something other than a DWORD: an error, not a guess.
  rlu::test::SavedValue odd(HKEY_CURRENT_USER, kInstallPendingKey, channel);
  odd.SetString("1");
  // The failing call must still overwrite this -1 with 0.
  long pending = -1;
  EXPECT_NE(info->IsInstallPending(&pending), S_OK);
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(info->IsInstallPending(nullptr), E_POINTER);
}

TEST_F(InstallInfoObjectTest, NamesItsChannelAndProgId) {
  rlu::Bstr text;
  ASSERT_EQ(info->GetChannel(text.put()), S_OK);
  EXPECT_EQ(rlu::AnsiFromBstr(text.get()).str(), channel);
  ASSERT_EQ(info->GetProgID(text.put()), S_OK);
  EXPECT_EQ(rlu::AnsiFromBstr(text.get()).str(), InstallInfoProgId(channel));
  EXPECT_EQ(info->GetChannel(nullptr), E_POINTER);
}

}  // namespace
}  // namespace rld
