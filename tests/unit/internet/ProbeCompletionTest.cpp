// The completion callback: the stored file goes only after success; the event is always set.
#include <gtest/gtest.h>

#include <cstring>

#include "TempDir.h"
#include "com/Handles.h"
#include "servicemanager/internet/ProbeCompletion.h"

namespace rlu::test {
namespace {

// The path begins inside head and may run on into rest, which leaves room for a full MAX_PATH
// name.
struct Record {
  VollinkCompletion head;
  char rest[MAX_PATH];
};

// Only code 1 has an effect. With result 0 it deletes the file and sets the event; with 12002 or
// -1 it sets the event and keeps the file. Codes 2 and 0 do neither, even with result 0.
TEST(ProbeCompletionTest, DeletesOnlyOnSuccessAndAlwaysSignals) {
  const struct {
    int32_t code;
    int32_t result;
    bool deleted;
    bool signalled;
  } cases[] = {
      {1, 0, true, true},   {1, 12002, false, true}, {1, -1, false, true},
      {2, 0, false, false}, {0, 0, false, false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.file("stored.htm");
    // Written anew for each case, since the case before may have deleted it.
    ASSERT_TRUE(WriteFileText(path, "<html/>"));
    // Manual reset and initially unset, so the zero wait below reads the state exactly as the
    // callback left it.
    UniqueHandle event(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    Record record{};
    record.head.result = c.result;
    record.head.userValue = reinterpret_cast<uintptr_t>(event.get());
    std::memcpy(reinterpret_cast<char*>(&record) + offsetof(VollinkCompletion, path), path.c_str(),
                path.size() + 1);

    EXPECT_EQ(ProbeCompletion(c.code, &record.head), 0);
    EXPECT_EQ(::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES, c.deleted)
        << c.code << " " << c.result;
    EXPECT_EQ(::WaitForSingleObject(event.get(), 0) == WAIT_OBJECT_0, c.signalled)
        << c.code << " " << c.result;
  }
}

TEST(ProbeCompletionTest, NoRecordIsIgnored) { EXPECT_EQ(ProbeCompletion(1, nullptr), 0); }

}  // namespace
}  // namespace rlu::test
