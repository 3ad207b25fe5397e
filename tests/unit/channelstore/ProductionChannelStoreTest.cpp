// The production binding reaches RLUChannel.dll beside the running module and passes every
// operation and result through unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TempDir.h"
#include "channelstore/ChannelStore.h"
#include "channelstore/RLUChannelExports.h"

namespace rlu {
namespace {

// The interface and the library's exports define these values separately; results and buffer sizes
// pass through untranslated, so a difference must stop the build.
static_assert(kChannelNotFound == ChannelStore::kNotFound);
static_assert(RLUCHANNEL_TIME_TEXT_SIZE == ChannelStore::kTimeTextSize);

class ProductionChannelStoreTest : public testing::Test {
 protected:
  ChannelStore& store_ = ProductionChannelStore();
  test::TempDir dir_;
  // Initialized from dir_, so it must stay declared after it. Only the name is made here: the file
  // does not exist until a test writes to it.
  std::string file_ = dir_.file("RLChan.dat");
  char buffer_[260] = {};
};

TEST_F(ProductionChannelStoreTest, ReadsAndWritesThroughTheLibrary) {
  store_.initialize();
  ASSERT_EQ(store_.writeString("Weather", "Status", "1", file_.c_str()), 0);
  EXPECT_EQ(store_.getString("Weather", "Status", "", buffer_, sizeof(buffer_), file_.c_str()), 0);
  EXPECT_STREQ(buffer_, "1");
  // A missing key is reported and still fills the buffer, with the default given by the caller.
  EXPECT_EQ(
      store_.getString("Weather", "LastInstall", "none", buffer_, sizeof(buffer_), file_.c_str()),
      ChannelStore::kNotFound);
  EXPECT_STREQ(buffer_, "none");
  // A null value deletes the key, so the next read answers kNotFound rather than an empty text.
  ASSERT_EQ(store_.writeString("Weather", "Status", nullptr, file_.c_str()), 0);
  EXPECT_EQ(store_.getString("Weather", "Status", "", buffer_, sizeof(buffer_), file_.c_str()),
            ChannelStore::kNotFound);

  ASSERT_EQ(store_.setInfo(file_.c_str(), 34, "7"), 0);
  EXPECT_EQ(store_.getInfo(file_.c_str(), 34, buffer_, sizeof(buffer_)), 0);
  EXPECT_STREQ(buffer_, "7");
  ASSERT_EQ(store_.setChannelAttribute(file_.c_str(), "Weather", 1, "target"), 0);
  EXPECT_EQ(store_.getChannelAttribute(file_.c_str(), "Weather", 1, buffer_, sizeof(buffer_)), 0);
  EXPECT_STREQ(buffer_, "target");
  // Unlike getString, a missing attribute is no error here: the result is 0 and the text empty.
  EXPECT_EQ(store_.getChannelAttribute(file_.c_str(), "Tax", 1, buffer_, sizeof(buffer_)), 0);
  EXPECT_STREQ(buffer_, "");
  store_.clean();
}

TEST_F(ProductionChannelStoreTest, ProfileModeSharedFolderTimesAndBooleans) {
  // One value is written in each mode, to the same file. The query below needs both, so it also
  // shows that the two modes work on the same data.
  store_.setUseWindowsProfileFunctions(1);
  ASSERT_EQ(store_.writeString("ChannelInfo", "DownloadDirectoryShared", "1", file_.c_str()), 0);
  store_.setUseWindowsProfileFunctions(0);
  ASSERT_EQ(store_.writeString("ChannelInfo", "DownloadDirectory", "D:\\Shared\\", file_.c_str()),
            0);
  EXPECT_EQ(store_.isDownloadShared(file_.c_str(), nullptr, buffer_, sizeof(buffer_)), 1);
  EXPECT_STREQ(buffer_, "D:\\Shared\\");
  // Callers that want only the yes or no may pass no buffer.
  EXPECT_EQ(store_.isDownloadShared(file_.c_str(), "Weather", nullptr, 0), 1);

  char time[ChannelStore::kTimeTextSize];
  store_.timeToText(time, 946688461);
  EXPECT_STREQ(time, ChannelStore::kNeverText);
  EXPECT_TRUE(store_.boolString("1"));
  EXPECT_FALSE(store_.boolString("0"));
  EXPECT_FALSE(store_.boolString(nullptr));
}

TEST_F(ProductionChannelStoreTest, FailuresKeepTheLibraryResults) {
  // Nothing has written the file yet, so this is a file error rather than kNotFound, and the
  // default is copied all the same.
  EXPECT_EQ(store_.getString("S", "K", "d", buffer_, sizeof(buffer_), file_.c_str()),
            kChannelFileError);
  EXPECT_STREQ(buffer_, "d");
  // A "]" inside the section name would end the INI section header early.
  EXPECT_EQ(store_.writeString("A]B", "K", "v", file_.c_str()), kChannelInvalidArgument);
  EXPECT_EQ(store_.getInfo(nullptr, 34, buffer_, sizeof(buffer_)), kChannelInvalidArgument);
}

TEST_F(ProductionChannelStoreTest, BindsTheTransactionsOfTheLibrary) {
  ASSERT_EQ(store_.writeString("Weather", "Status", "1", file_.c_str()), 0);
  const std::string before = test::ReadFileText(file_);
  // The discarding pass must come first: it leaves Status at "1", so the file still equals
  // `before` when the second pass compares it. After a commit it would hold "2".
  for (const int commit : {0, 1}) {
    ASSERT_EQ(store_.beginUpdate(file_.c_str()), 0);
    ASSERT_EQ(store_.writeString("Weather", "Status", "2", file_.c_str()), 0);
    // Writes inside a transaction stay off the disk until endUpdate.
    EXPECT_EQ(test::ReadFileText(file_), before);
    EXPECT_EQ(store_.endUpdate(file_.c_str(), commit), 0);
    EXPECT_EQ(store_.getString("Weather", "Status", "", buffer_, sizeof(buffer_), file_.c_str()),
              0);
    EXPECT_STREQ(buffer_, commit ? "2" : "1");
  }
}

}  // namespace
}  // namespace rlu
