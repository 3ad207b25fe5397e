/*
 * Checks the reader and the writer of the shared status section against each other.
 * GlobalStatusWriter creates a named section and puts a 112-byte block into it;
 * RLUpdateGlobalStatus finds the section by the same names, copies the block into the caller's
 * buffer and answers with a number. The tests expect 0 for a copy, 1 for a damaged block, 2 for an
 * unusable buffer, 4 for no section and 5 for a section that cannot be opened. The writer has to
 * outlive the read, since a named section lasts only while something holds it open.
 */
#include <gtest/gtest.h>

#include <optional>

#include "GlobalStatusWriter.h"
#include "StatusTestNames.h"
#include "coordination/RLUpdateGlobalStatus.h"

namespace rlu {
namespace {

using rld::GlobalStatusWriter;
using test::CallerBlock;
using test::SameBytes;
using test::SampleBlock;

// What the section holds when Read runs.
enum class Section { kAbsent, kFresh, kSample, kSizeTorn, kTextTorn };

// Puts the section into the given state; a torn one is written past the writer's own checks.
void Publish(GlobalStatusWriter& writer, const StatusObjectNames& names, Section state) {
  // With nothing created the names lead nowhere, which is the state that must give answer 4.
  if (state == Section::kAbsent) return;
  ASSERT_EQ(writer.Create(names), S_OK);
  if (state == Section::kFresh) return;
  GlobalStatusBlock block = SampleBlock();
  // Each torn state spoils one field of an otherwise good block, so answer 1 can be traced to that
  // one check.
  if (state == Section::kSizeTorn) block.size = 0;
  // With every byte filled there is no terminating NUL, and a plain string read would run on into
  // the channel that follows.
  if (state == Section::kTextTorn) std::memset(block.flavor, 'x', sizeof(block.flavor));
  UniqueHandle section(::OpenFileMappingA(FILE_MAP_WRITE, FALSE, names.section));
  ASSERT_TRUE(section);
  UniqueMappedView view(::MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_TRUE(view);
  std::memcpy(view.get(), &block, sizeof(block));
}

TEST(RLUpdateGlobalStatus, ReadAnswersByBufferAndSection) {
  // A default block is what a reader gets between Create and the first Write: answer 0, not an
  // error.
  const GlobalStatusBlock fresh;
  const struct {
    const char* what;
    Section section;
    uint32_t callerSize;
    int expected;
    std::optional<GlobalStatusBlock> filledWith;  // none: the caller's block stays as it was
  } cases[] = {
      {"no agent", Section::kAbsent, 112, 4, {}},
      {"size 0 is refused before the section is looked for", Section::kAbsent, 0, 2, {}},
      {"size 0 leaves a published block unread", Section::kSample, 0, 2, {}},
      {"size 111", Section::kSample, 111, 2, {}},
      {"size 113", Section::kSample, 113, 2, {}},
      {"published block", Section::kSample, 112, 0, SampleBlock()},
      {"section not yet written", Section::kFresh, 112, 0, fresh},
      {"torn size field", Section::kSizeTorn, 112, 1, {}},
      {"text without its NUL", Section::kTextTorn, 112, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::StatusTestNames names;
    GlobalStatusWriter writer;
    Publish(writer, names.names(), c.section);
    GlobalStatusBlock block = CallerBlock(c.callerSize);
    // Copied just before the call, so a failing Read that touches even the size field is noticed.
    const GlobalStatusBlock before = block;

    EXPECT_EQ(RLUpdateGlobalStatus(names.names()).Read(&block), c.expected);
    EXPECT_TRUE(SameBytes(block, c.filledWith.value_or(before)));
  }
}

TEST(RLUpdateGlobalStatus, ReadsEveryFieldAtItsOffset) {
  const test::StatusTestNames names;
  GlobalStatusWriter writer;
  ASSERT_EQ(writer.Create(names.names()), S_OK);
  ASSERT_EQ(writer.Write(SampleBlock()), S_OK);

  // Checked against raw offsets, not the struct, so a layout change shows here too.
  UniqueHandle section(::OpenFileMappingA(FILE_MAP_READ, FALSE, names.section.c_str()));
  // A length of 0 maps the whole section. A failed open above shows up here as well, because
  // mapping a null handle yields no view.
  UniqueMappedView view(::MapViewOfFile(section.get(), FILE_MAP_READ, 0, 0, 0));
  ASSERT_TRUE(view);
  const auto* raw = static_cast<const unsigned char*>(view.get());
  // Puts a little-endian number together byte by byte; the top byte is widened to unsigned first
  // so that its shift cannot reach the sign bit of an int.
  const auto u32 = [raw](size_t offset) {
    return raw[offset] | raw[offset + 1] << 8 | raw[offset + 2] << 16 |
           uint32_t{raw[offset + 3]} << 24;
  };
  // The offsets follow from 4-byte numbers and 32-byte texts: 4 + 32 = 36, 36 + 4 = 40, 40 + 32 =
  // 72, 72 + 32 = 104, and the last number at 108 ends the block at 112.
  EXPECT_EQ(u32(0), 112u);
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 4), "4.2.17");
  EXPECT_EQ(u32(36), 27u);
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 40), "tilkfenn");
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 72), "Payroll");
  EXPECT_EQ(u32(104), 2u);
  EXPECT_EQ(u32(108), 5u);

  GlobalStatusBlock block = CallerBlock();
  ASSERT_EQ(RLUpdateGlobalStatus(names.names()).Read(&block), 0);
  EXPECT_EQ(block.size, 112u);
  EXPECT_STREQ(block.agentVersion, "4.2.17");
  EXPECT_EQ(block.productVersion, 27u);
  EXPECT_STREQ(block.flavor, "tilkfenn");
  EXPECT_STREQ(block.channel, "Payroll");
  EXPECT_EQ(block.updateMode, 2u);
  EXPECT_EQ(block.updateState, 5u);
}

TEST(RLUpdateGlobalStatus, NullBufferIsRefused) {
  const test::StatusTestNames names;
  GlobalStatusWriter writer;
  // The section exists here, so the answer 2 can only come from the null buffer.
  ASSERT_EQ(writer.Create(names.names()), S_OK);
  EXPECT_EQ(RLUpdateGlobalStatus(names.names()).Read(nullptr), 2);
}

TEST(RLUpdateGlobalStatus, SectionItMayNotOpenIsNotAMissingAgent) {
  const test::StatusTestNames names;
  // An empty access list: the creator keeps its handle, nobody can open the section by name.
  SECURITY_DESCRIPTOR descriptor;
  ACL noAccess;
  ASSERT_TRUE(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(::InitializeAcl(&noAccess, sizeof(noAccess), ACL_REVISION));
  // The list must be marked present: an empty list grants nothing, whereas a descriptor without a
  // list would let everyone in.
  ASSERT_TRUE(::SetSecurityDescriptorDacl(&descriptor, TRUE, &noAccess, FALSE));
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), &descriptor, FALSE};
  UniqueHandle section(::CreateFileMappingA(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0,
                                            kStatusSectionSize, names.section.c_str()));
  ASSERT_TRUE(section);

  GlobalStatusBlock block = CallerBlock();
  const GlobalStatusBlock before = block;
  EXPECT_EQ(RLUpdateGlobalStatus(names.names()).Read(&block), 5);
  EXPECT_TRUE(SameBytes(block, before));
}

TEST(GlobalStatusWriter, WritesOnlyBlocksAReaderCanTrust) {
  GlobalStatusBlock block = SampleBlock();
  // The field holds 32 bytes, so 31 characters and the NUL just fit; 32 characters are refused and
  // leave the earlier text in place.
  EXPECT_TRUE(SetStatusText(block.channel, std::string(31, 'c')));
  EXPECT_FALSE(SetStatusText(block.channel, std::string(32, 'c')));
  EXPECT_EQ(block.channel, std::string(31, 'c'));

  const test::StatusTestNames names;
  GlobalStatusWriter writer;
  // Write needs a section first; before Create even a good block is refused.
  EXPECT_EQ(writer.Write(block), E_UNEXPECTED);
  ASSERT_EQ(writer.Create(names.names()), S_OK);
  GlobalStatusBlock torn = block;
  torn.size = 111;
  EXPECT_EQ(writer.Write(torn), E_INVALIDARG);
  // Starts again from the good block, so the missing NUL is the only defect and the size of 111
  // cannot cause this refusal.
  torn = block;
  std::memset(torn.agentVersion, 'v', sizeof(torn.agentVersion));
  EXPECT_EQ(writer.Write(torn), E_INVALIDARG);
  EXPECT_EQ(writer.Write(block), S_OK);

  GlobalStatusBlock read = CallerBlock();
  ASSERT_EQ(RLUpdateGlobalStatus(names.names()).Read(&read), 0);
  EXPECT_TRUE(SameBytes(read, block));
}

}  // namespace
}  // namespace rlu
