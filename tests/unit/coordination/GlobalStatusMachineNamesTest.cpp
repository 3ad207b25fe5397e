// The machine-wide names themselves; this program runs under the global_status resource lock.
#include <gtest/gtest.h>

#include "GlobalStatusWriter.h"
#include "StatusTestNames.h"
#include "coordination/RLUpdateGlobalStatus.h"

namespace rlu {
namespace {

TEST(GlobalStatusMachineNames, ReaderFindsWhatTheAgentPublishesUnderTheFixedNames) {
  EXPECT_STREQ(GlobalStatusObjectNames().section, "RLUpdate_Global_Status");
  EXPECT_STREQ(GlobalStatusObjectNames().mutex, "RLUpdate_SharedMemory_Mutex");

  GlobalStatusBlock block = test::CallerBlock();
  EXPECT_EQ(RLUpdateGlobalStatus().Read(&block), 4);
  {
    rld::GlobalStatusWriter writer;
    ASSERT_EQ(writer.Create(), S_OK);
    ASSERT_EQ(writer.Write(test::SampleBlock()), S_OK);
    ASSERT_EQ(RLUpdateGlobalStatus().Read(&block), 0);
    EXPECT_TRUE(test::SameBytes(block, test::SampleBlock()));
  }
  // The section goes with the agent's last handle.
  EXPECT_EQ(RLUpdateGlobalStatus().Read(&block), 4);
}

}  // namespace
}  // namespace rlu
