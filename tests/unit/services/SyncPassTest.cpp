// The synchronisation pass against a fake channel store that keeps the real store's promises:
// when the pass takes the file's writer lock, how it writes in parts inside the store's limit,
// and what is left when a pass stops part way.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <set>
#include <string>

#include "ServicesFixture.h"
#include "channelstore/ChannelFileLayout.h"
#include "services/ServiceGuideLoader.h"
#include "services/ServicesState.h"

namespace rlu::test {
namespace {

// What stops a pass in the tests as a killed process would: nothing after it runs.
struct Killed {};

class SyncPassTest : public ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    store_.transactions = true;
    state_.m_version = kVersion;
    std::strcpy(state_.m_flavor, flavor_.c_str());
    std::strcpy(state_.m_appPath, kAppPath);
    state_.m_paths.Init(kVersion, flavor_.c_str(), kAppPath);
    std::strcpy(state_.m_channelFile, state_.m_paths.GetChannelFile());
    store_.info[channel_file::kNextChannelInfo] = "0";
  }
  HRESULT Load() {
    state_.DropDocument();
    return LoadServices(state_, {store_, messages_, store_.clock});
  }
  // A guide of `count` new channels C0, C1, ...
  void WriteChannels(int count) {
    std::string services;
    for (int i = 0; i < count; ++i) {
      services += "<SERVICE NAME=\"C" + std::to_string(i) + "\" TARGET=\"t\" FREQUENCY=\"3\"/>";
    }
    WriteGuide(services);
  }
  // The channels the store lists; each listed once, or the test fails.
  std::set<std::string> Listed() {
    std::set<std::string> listed;
    const auto& list = store_.sections[channel_file::kChannelListSection];
    for (const auto& [key, name] : list) {
      EXPECT_TRUE(listed.insert(name).second) << name << " listed twice";
    }
    EXPECT_EQ(store_.info[channel_file::kNextChannelInfo], std::to_string(list.size()));
    return listed;
  }
  // A channel made whole: its last new setting is written and it is listed.
  bool Whole(const std::string& channel) {
    return store_.Value(channel, "AlwaysUpdate").has_value() && Listed().count(channel) == 1;
  }
  std::vector<std::string> Transactions() const {
    std::vector<std::string> steps;
    for (const auto& write : store_.WritesTo("(transaction)")) steps.push_back(write.key);
    return steps;
  }

  ServicesState state_{store_};
};

TEST_F(SyncPassTest, SteadyPassTakesNoLockAndAChangeIsCheckedAgainUnderIt) {
  // The message level is shown as a flag in the document; a channel run again on its shown
  // element would write "1" over the stored "3".
  const std::string steady =
      "<SERVICE NAME=\"A\" TARGET=\"a\" MESSAGE=\"3\"/>"
      "<SERVICE NAME=\"C\" TARGET=\"c\"/>";
  WriteGuide(steady + "<SERVICE NAME=\"B\" TARGET=\"b\" FREQUENCY=\"6\"/>");
  // The first start makes the channels, the second stores the guide-owned keys that only known
  // channels keep; from then on nothing changes.
  ASSERT_EQ(Load(), S_OK);
  ASSERT_EQ(Load(), S_OK);
  ASSERT_EQ(store_.lockTakes, 2);

  store_.writes.clear();
  ASSERT_EQ(Load(), S_OK);
  EXPECT_EQ(store_.lockTakes, 2);
  EXPECT_TRUE(store_.writes.empty());

  // B changed in the guide: the lock is taken for B alone, and what B wrote is in the part.
  WriteGuide(steady + "<SERVICE NAME=\"B\" TARGET=\"b\" FREQUENCY=\"12\"/>");
  store_.writes.clear();
  ASSERT_EQ(Load(), S_OK);
  EXPECT_EQ(store_.lockTakes, 3);
  ASSERT_EQ(store_.writes.size(), 3u);
  EXPECT_EQ(store_.writes[0].key, "begin");
  EXPECT_EQ(store_.writes[1].section + "/" + store_.writes[1].key, "B/Frequency");
  EXPECT_EQ(store_.writes[2].key, "commit");
  EXPECT_EQ(store_.Value("A", "Message"), "3");

  // Another writer stores the same change between the look without the lock and the lock: B
  // is read again under it, nothing is written twice, and the lock is let go at once.
  WriteGuide(steady + "<SERVICE NAME=\"B\" TARGET=\"b\" FREQUENCY=\"24\"/>");
  store_.onBegin = [&](int) { store_.sections["B"]["Frequency"] = "24"; };
  store_.writes.clear();
  ASSERT_EQ(Load(), S_OK);
  EXPECT_EQ(Transactions(), (std::vector<std::string>{"begin", "abort"}));
  EXPECT_TRUE(store_.WritesTo("B").empty());

  // Changes with a steady channel between them are written in one part: one rewrite of the file.
  store_.onBegin = nullptr;
  WriteGuide(
      "<SERVICE NAME=\"A\" TARGET=\"a\" MESSAGE=\"3\" FREQUENCY=\"1\"/>"
      "<SERVICE NAME=\"C\" TARGET=\"c\"/>"
      "<SERVICE NAME=\"B\" TARGET=\"b\" FREQUENCY=\"48\"/>");
  store_.writes.clear();
  ASSERT_EQ(Load(), S_OK);
  EXPECT_EQ(Transactions(), (std::vector<std::string>{"begin", "commit"}));
  EXPECT_EQ(store_.Value("A", "Frequency"), "1");
  EXPECT_EQ(store_.Value("B", "Frequency"), "48");
}

TEST_F(SyncPassTest, PassLeftByAnExceptionAbortsItsPart) {
  WriteGuide("<SERVICE NAME=\"A\" TARGET=\"a\"/><SERVICE NAME=\"B\" TARGET=\"b\"/>");
  store_.onWrite = [](const FakeChannelStore::Write& write) {
    if (write.section == "B") throw std::bad_alloc();
  };
  EXPECT_THROW(Load(), std::bad_alloc);
  EXPECT_EQ(Transactions(), (std::vector<std::string>{"begin", "abort"}));
  EXPECT_FALSE(store_.Value("A", "Status").has_value());
  EXPECT_TRUE(Listed().empty());
}

TEST_F(SyncPassTest, PassLongerThanTheStoreLimitKeepsEveryChannelInWholeParts) {
  constexpr int kChannels = 60;
  WriteChannels(kChannels);
  // About 25 calls a new channel: the pass takes fifteen times the store's limit.
  store_.transactionLimit = 100;
  store_.callCostMs = 1;
  ASSERT_EQ(Load(), S_OK);
  EXPECT_GT(store_.lockTakes, 4);
  EXPECT_EQ(Listed().size(), static_cast<size_t>(kChannels));
  for (int i = 0; i < kChannels; ++i) EXPECT_TRUE(Whole("C" + std::to_string(i))) << i;
  // A steady start of the same size is read without the lock, however long it takes.
  ASSERT_EQ(Load(), S_OK);
  const int taken = store_.lockTakes;
  ASSERT_EQ(Load(), S_OK);
  EXPECT_EQ(store_.lockTakes, taken);
}

TEST_F(SyncPassTest, PartThatOutlivesTheLimitFailsThePassAndTheNextStartCompletesIt) {
  constexpr int kChannels = 30;
  WriteChannels(kChannels);
  store_.transactionLimit = 100;
  store_.callCostMs = 1;
  // C20 stalls past the limit: its part is not written, and the pass says so.
  store_.onWrite = [&](const FakeChannelStore::Write& write) {
    if (write.section == "C20" && write.key == "Status") store_.clock.now += 1000;
  };
  EXPECT_EQ(Load(), static_cast<HRESULT>(0x80040007));
  EXPECT_FALSE(state_.Loaded());
  const std::set<std::string> kept = Listed();
  EXPECT_FALSE(kept.empty());
  EXPECT_EQ(kept.count("C20"), 0u);
  for (const std::string& channel : kept) EXPECT_TRUE(Whole(channel)) << channel;

  store_.onWrite = nullptr;
  ASSERT_EQ(Load(), S_OK);
  EXPECT_EQ(Listed().size(), static_cast<size_t>(kChannels));
}

TEST_F(SyncPassTest, PassKilledBetweenPartsLeavesWholePartsThatTheNextStartCompletes) {
  constexpr int kChannels = 40;
  WriteChannels(kChannels);
  store_.transactionLimit = 100;
  store_.callCostMs = 1;
  store_.onBegin = [](int begun) {
    if (begun == 3) throw Killed{};
  };
  EXPECT_THROW(Load(), Killed);
  const std::set<std::string> kept = Listed();
  ASSERT_FALSE(kept.empty());
  EXPECT_LT(kept.size(), static_cast<size_t>(kChannels));
  for (const std::string& channel : kept) EXPECT_TRUE(Whole(channel)) << channel;
  // Nothing of the channel that was next is in the store.
  EXPECT_FALSE(store_.Value("C" + std::to_string(kept.size()), "Status").has_value());

  store_.onBegin = nullptr;
  ASSERT_EQ(Load(), S_OK);
  EXPECT_EQ(Listed().size(), static_cast<size_t>(kChannels));
  for (int i = 0; i < kChannels; ++i) EXPECT_TRUE(Whole("C" + std::to_string(i))) << i;
}

TEST_F(SyncPassTest, FileThatCannotBeTakenFailsThePass) {
  WriteChannels(2);
  store_.beginResult = FakeChannelStore::kBusy;
  EXPECT_EQ(Load(), static_cast<HRESULT>(0x80040007));
  EXPECT_FALSE(state_.Loaded());
  EXPECT_TRUE(store_.WritesTo("C0").empty());
  EXPECT_EQ(store_.WritesTo("(transaction)").size(), 3u) << "three begins, then it gives up";
}

TEST_F(SyncPassTest, FileKeptBusyByOtherWritersForAWhileIsWaitedFor) {
  // Many clients making one file at once: a begin may wait out the store's own wait once or
  // twice before its turn comes.
  WriteChannels(2);
  store_.firstBeginResults = {FakeChannelStore::kBusy, FakeChannelStore::kBusy};
  EXPECT_EQ(Load(), S_OK);
  EXPECT_TRUE(state_.Loaded());
  EXPECT_FALSE(store_.WritesTo("C0").empty());
}

}  // namespace
}  // namespace rlu::test
