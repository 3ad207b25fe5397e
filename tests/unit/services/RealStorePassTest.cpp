// The synchronisation pass over the real channel store, RLUChannel.dll: a steady start reads
// beside a writer that holds the file, and a pass stopped between its parts leaves a file that
// the next start completes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "channelstore/ForwardingChannelStore.h"
#include "ScopedEnvironment.h"
#include "ServicesFixture.h"
#include "channelstore/ChannelFileLayout.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"
#include "com/HResult.h"
#include "services/CServices.h"

namespace rlu::test {
namespace {

struct Killed {};

// The real store with a shorter limit of its own for the pass to keep to, and a hook at every
// begin that may stop the pass as a killed process would be stopped.
class ShortLimitStore final : public ForwardingChannelStore {
 public:
  ShortLimitStore(ChannelStore& store, unsigned limitMs)
      : ForwardingChannelStore(store), limitMs_(limitMs) {}
  int begun = 0;
  int stopAtBegin = 0;

  int beginUpdate(const char* file) override {
    if (++begun == stopAtBegin) throw Killed{};
    return ForwardingChannelStore::beginUpdate(file);
  }
  unsigned transactionLimitMs() override { return limitMs_; }

 private:
  unsigned limitMs_;
};

class RealStorePassTest : public ServicesFixture {
 protected:
  // The test holds the store open as a client's service manager would, so that the files are
  // not let go when a collection of the test ends.
  void SetUp() override {
    ServicesFixture::SetUp();
    real_.initialize();
    ASSERT_TRUE(WriteFileText(ChannelFile(), ""));
    ASSERT_EQ(real_.setInfo(ChannelFile().c_str(), channel_file::kNextChannelInfo, "0"), 0);
  }
  void TearDown() override { real_.clean(); }
  void WriteChannels(int count) {
    std::string services;
    for (int i = 0; i < count; ++i) {
      services += "<SERVICE NAME=\"C" + std::to_string(i) + "\" TARGET=\"t\" SOURCE=\"http://s/" +
                  std::to_string(i) + "\"/>\n";
    }
    WriteGuide(services);
  }
  HRESULT Start(ChannelStore& store, long* count = nullptr) {
    ComPtr<IServices> services;
    RLU_RETURN_IF_FAILED(CServices::CreateWithDependencies({store, messages_}, nullptr,
                                                           IID_IServices, services.put_void()));
    const Bstr flavor = BstrFromAnsi(flavor_);
    const Bstr app = BstrFromAnsi(kAppPath);
    const HRESULT started = services->Initialize(kVersion, flavor.get(), app.get());
    if (count) services->Count(count);
    return started;
  }
  std::string Profile(const std::string& section, const std::string& key) {
    char text[260];
    ::GetPrivateProfileStringA(section.c_str(), key.c_str(), "(none)", text, sizeof(text),
                               ChannelFile().c_str());
    return text;
  }
  // The channels the file lists, as Windows reads it; each listed once and made whole.
  std::set<std::string> Listed() {
    std::set<std::string> listed;
    const int next = std::stoi(Profile("RLChannel|Info", "34"));
    for (int i = 0; i < next; ++i) {
      const std::string name = Profile("ChannelList", channel_file::ChannelListKey(i));
      EXPECT_TRUE(listed.insert(name).second) << name << " listed twice";
      EXPECT_EQ(Profile(name, "AlwaysUpdate"), "0") << name;
    }
    EXPECT_EQ(Profile("ChannelList", channel_file::ChannelListKey(next)), "(none)");
    return listed;
  }

  ChannelStore& real_ = ProductionChannelStore();
};

TEST_F(RealStorePassTest, SteadyStartRunsWhileAnotherWriterHoldsTheFile) {
  WriteChannels(20);
  // Made, then completed by the second start: the third has nothing to write.
  ASSERT_EQ(Start(real_), S_OK);
  ASSERT_EQ(Start(real_), S_OK);

  // This thread holds the file, as another client's start that has writes to make would; a
  // steady start that waited for it would wait out the store's patience and fail.
  ASSERT_EQ(real_.beginUpdate(ChannelFile().c_str()), 0);
  HRESULT steady = E_UNEXPECTED;
  long count = 0;
  std::thread other([&] {
    const ComApartment apartment(COINIT_MULTITHREADED);
    steady = Start(real_, &count);
  });
  other.join();
  // The holder's lock was never taken from it: what it wrote meanwhile is stored.
  ASSERT_EQ(real_.writeString("C0", "DisplayName", "Held", ChannelFile().c_str()), 0);
  EXPECT_EQ(real_.endUpdate(ChannelFile().c_str(), 1), 0);
  EXPECT_EQ(steady, S_OK);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(Profile("C0", "DisplayName"), "Held");
}

TEST_F(RealStorePassTest, PassStoppedBetweenPartsLeavesAWholeFileThatTheNextStartCompletes) {
  constexpr int kChannels = 300;
  WriteChannels(kChannels);
  // Parts of a few milliseconds: the pass over 300 new channels takes several.
  ShortLimitStore store(real_, 8);
  store.stopAtBegin = 3;
  // The collection's guard turns the stop into a failure; nothing runs after it.
  EXPECT_TRUE(FAILED(Start(store)));
  EXPECT_EQ(store.begun, 3);
  const std::set<std::string> kept = Listed();
  ASSERT_FALSE(kept.empty());
  ASSERT_LT(kept.size(), static_cast<size_t>(kChannels));
  EXPECT_EQ(Profile("C" + std::to_string(kept.size()), "Status"), "(none)");

  EXPECT_EQ(Start(real_), S_OK);
  EXPECT_EQ(Listed().size(), static_cast<size_t>(kChannels));
}

// The store's limit is set for this test through its environment variable: a pass much longer
// than it keeps every channel and answers success.
TEST_F(RealStorePassTest, PassLongerThanTheStoreLimitKeepsEveryChannel) {
  constexpr int kChannels = 400;
  WriteChannels(kChannels);
  const ScopedEnvironment limit("RLUCHANNEL_TRANSACTION_LIMIT_MS", "200");
  EXPECT_EQ(Start(real_), S_OK);
  EXPECT_EQ(Listed().size(), static_cast<size_t>(kChannels));
}

}  // namespace
}  // namespace rlu::test
