// The registered message component answers what the setup of the flavor it is initialised for
// says: its entries and their two codes, its current entry, the one call that fails.
#include <gtest/gtest.h>
#include <windows.h>

#include <objbase.h>

#include "MessageComponentSetup.h"
#include "MessageSetup.h"
#include "TempDir.h"
#include "com/Bstr.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"
#include "services/MessageComponentInterfaces.h"

namespace rlm::test {
namespace {

using rlu::Bstr;
using rlu::ComPtr;

// Creates the center through COM, so the component must already be registered. Each test writes
// the setup for its flavor first and initialises a center afterwards, since the setup is read only
// in Initialize.
class MessageCenterTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(apartment_.result(), S_OK); }

  // A center of the registered class, initialised for the test's flavor.
  ComPtr<IRLMessageCenter> Center() {
    ComPtr<IRLMessageCenter> center;
    EXPECT_EQ(::CoCreateInstance(rlu::kMessageComponentClsid, nullptr, CLSCTX_INPROC_SERVER,
                                 __uuidof(IRLMessageCenter), center.put_void()),
              S_OK);
    if (center) {
      // The version 21 and the folder only show up in the log; the flavor alone selects the
      // entries.
      EXPECT_EQ(center->Initialize(21, Bstr(flavorW_.c_str()).get(), Bstr(L"C:\\Apps\\RL").get()),
                S_OK);
    }
    return center;
  }

  // The entry's two codes, or the failing call's result as both.
  static std::pair<long, long> Codes(const ComPtr<IUnknown>& object) {
    ComPtr<IRLMessage> entry;
    // The pair of -100 stands for an entry that is missing or does not answer IRLMessage, which
    // keeps it apart from a code getter's E_FAIL.
    if (!object || object.as(&entry) != S_OK) return {-100, -100};
    long code = -1;
    long hidden = -1;
    const HRESULT first = entry->GetCode(&code);
    const HRESULT second = entry->GetHiddenCode(&hidden);
    return {SUCCEEDED(first) ? code : first, SUCCEEDED(second) ? hidden : second};
  }

  // Declared first, so it is destroyed after the other members.
  rlu::ComApartment apartment_;
  std::string flavor_ = rlu::test::UniqueFlavor();
  // Widens character by character, which is right only for plain ASCII names. It reads flavor_, so
  // it must be declared after it.
  std::wstring flavorW_ = std::wstring(flavor_.begin(), flavor_.end());
  MessageComponentSetup setup_{flavor_};
  rlu::test::TempDir folder_;
};

TEST_F(MessageCenterTest, HandsOutTheEntriesAndTheCurrentOneAndLogsEveryCall) {
  setup_.Entries("7,0;0,41");
  // Indexes count from 0, so this selects the second entry, with codes 0 and 41.
  setup_.Current(1);
  setup_.Log(folder_.file("calls.log"));
  const ComPtr<IRLMessageCenter> center = Center();
  ASSERT_TRUE(center);
  long count = 0;
  EXPECT_EQ(center->GetCount(&count), S_OK);
  EXPECT_EQ(count, 2);

  ComPtr<IUnknown> object;
  ASSERT_EQ(center->GetMessages(object.put()), S_OK);
  ComPtr<IRLMessageList> list;
  ASSERT_EQ(object.as(&list), S_OK);
  ComPtr<IUnknown> first;
  ComPtr<IUnknown> second;
  ComPtr<IUnknown> beyond;
  ASSERT_EQ(list->GetItem(0, first.put()), S_OK);
  ASSERT_EQ(list->GetItem(1, second.put()), S_OK);
  // Two entries make 0 and 1 the valid indexes; 2 is the first one beyond them.
  EXPECT_EQ(list->GetItem(2, beyond.put()), E_INVALIDARG);
  EXPECT_FALSE(beyond);
  EXPECT_EQ(Codes(first), std::make_pair(7L, 0L));
  EXPECT_EQ(Codes(second), std::make_pair(0L, 41L));

  ComPtr<IUnknown> current;
  ASSERT_EQ(center->GetCurrentMessage(current.put()), S_OK);
  EXPECT_EQ(Codes(current), std::make_pair(0L, 41L));

  // GetCount is missing here because it does not log, while the refused GetItem 2 is present
  // because logging comes first. Each use of Codes adds two lines carrying the entry's index, so
  // the current entry logs as 1.
  EXPECT_EQ(rlu::test::ReadFileText(folder_.file("calls.log")),
            "Initialize 21 " + flavor_ +
                " C:\\Apps\\RL\nGetMessages\nGetItem 0\nGetItem 1\nGetItem 2\nGetCode 0\n"
                "GetHiddenCode 0\nGetCode 1\nGetHiddenCode 1\nGetCurrentMessage\nGetCode 1\n"
                "GetHiddenCode 1\n");
}

TEST_F(MessageCenterTest, AFlavorWithoutSetupHasNoEntriesAndNoCurrentOne) {
  ComPtr<IRLMessageCenter> center;
  ASSERT_EQ(::CoCreateInstance(rlu::kMessageComponentClsid, nullptr, CLSCTX_INPROC_SERVER,
                               __uuidof(IRLMessageCenter), center.put_void()),
            S_OK);
  ComPtr<IUnknown> object;
  EXPECT_EQ(center->GetMessages(object.put()), E_UNEXPECTED) << "before Initialize";
  // A flavor without a key is not an error: Initialize succeeds with a default setup. The null
  // folder is accepted as well.
  ASSERT_EQ(center->Initialize(21, Bstr(L"tnosuchflavor").get(), nullptr), S_OK);
  ComPtr<IUnknown> current;
  // The default current index is 0, which is already out of range when there are no entries.
  EXPECT_EQ(center->GetCurrentMessage(current.put()), S_FALSE);
  EXPECT_FALSE(current);
  // An empty setup still gives a list object; only asking it for an item fails.
  ASSERT_EQ(center->GetMessages(object.put()), S_OK);
  ComPtr<IRLMessageList> list;
  ASSERT_EQ(object.as(&list), S_OK);
  ComPtr<IUnknown> entry;
  EXPECT_EQ(list->GetItem(0, entry.put()), E_INVALIDARG);
}

TEST_F(MessageCenterTest, TheNamedCallFailsAndNoOther) {
  setup_.Entries("7,8");
  struct Case {
    const char* step;
    HRESULT initialize, messages, item, current;
    std::pair<long, long> codes;  // of the entry the list hands out
  };
  // Each row gives the name to fail and the results expected along the way. When Initialize fails,
  // the center has no setup and later calls answer E_UNEXPECTED. With QueryInterface, creating the
  // entry still succeeds, and only the request for IRLMessage is refused, hence the codes of -100.
  // An unknown name such as "NoSuchCall" changes nothing.
  const Case cases[] = {
      {"Initialize", E_FAIL, E_UNEXPECTED, E_UNEXPECTED, E_UNEXPECTED, {-100, -100}},
      {"GetMessages", S_OK, E_FAIL, E_FAIL, S_OK, {-100, -100}},
      {"GetItem", S_OK, S_OK, E_FAIL, S_OK, {-100, -100}},
      {"GetCurrentMessage", S_OK, S_OK, S_OK, E_FAIL, {7, 8}},
      {"QueryInterface", S_OK, S_OK, S_OK, S_OK, {-100, -100}},
      {"GetCode", S_OK, S_OK, S_OK, S_OK, {E_FAIL, 8}},
      {"GetHiddenCode", S_OK, S_OK, S_OK, S_OK, {7, E_FAIL}},
      {"NoSuchCall", S_OK, S_OK, S_OK, S_OK, {7, 8}},
  };
  for (const Case& c : cases) {
    // Written before the new center is initialised, because a center keeps the setup it read then.
    setup_.Fail(c.step);
    ComPtr<IRLMessageCenter> center;
    ASSERT_EQ(::CoCreateInstance(rlu::kMessageComponentClsid, nullptr, CLSCTX_INPROC_SERVER,
                                 __uuidof(IRLMessageCenter), center.put_void()),
              S_OK);
    EXPECT_EQ(center->Initialize(21, Bstr(flavorW_.c_str()).get(), nullptr), c.initialize)
        << c.step;
    ComPtr<IUnknown> object;
    ComPtr<IRLMessageList> list;
    const HRESULT messages = center->GetMessages(object.put());
    EXPECT_EQ(messages, c.messages) << c.step;
    ComPtr<IUnknown> entry;
    // Without a list GetItem cannot be called, so the result of GetMessages stands in for it. That
    // is why the item column repeats the failure in the first two rows.
    HRESULT item = messages;
    if (SUCCEEDED(messages)) {
      ASSERT_EQ(object.as(&list), S_OK);
      item = list->GetItem(0, entry.put());
    }
    EXPECT_EQ(item, c.item) << c.step;
    EXPECT_EQ(Codes(entry), c.codes) << c.step;
    ComPtr<IUnknown> current;
    // Asked of the center directly, so it still succeeds when GetMessages or GetItem is the
    // failing call.
    EXPECT_EQ(center->GetCurrentMessage(current.put()), c.current) << c.step;
  }
}

// A bad piece discards the good ones before it, as in "7,0;x,1". "7 ,0" fails on the space after
// the number, and "7,0;" counts as one entry.
TEST(MessageSetupEntries, ParseOnlyWholeLists) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"", 0}, {"7,0", 1}, {"7,0;-1,2", 2}, {"7", 0}, {"7,0;x,1", 0}, {"7,0;", 1}, {"7 ,0", 0}};
  for (const auto& [text, count] : cases) {
    std::vector<MessageEntryValues> entries;
    const bool parsed = ParseEntries(text, &entries);
    EXPECT_EQ(entries.size(), count) << text;
    // No entries means failure except for the empty text, which is a valid empty list.
    EXPECT_EQ(parsed, count > 0 || std::string(text).empty()) << text;
  }
}

}  // namespace
}  // namespace rlm::test
