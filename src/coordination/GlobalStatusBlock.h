// The global status block: the update agent publishes the state of the machine-wide update in it
// and every service manager reads it. This struct is the one definition of its layout, shared by
// the reader and the agent's writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rlu {

// Texts are NUL-padded ANSI in the writer's code page; the last byte of each is always 0.
constexpr size_t kStatusTextSize = 32;
constexpr uint32_t kStatusBlockSize = 112;
// The writer creates a larger section than it uses, so later fields fit without a new name.
constexpr uint32_t kStatusSectionSize = 1024;

struct GlobalStatusBlock {
  uint32_t size = kStatusBlockSize;
  char agentVersion[kStatusTextSize] = {};
  uint32_t productVersion = 0;
  char flavor[kStatusTextSize] = {};
  char channel[kStatusTextSize] = {};
  uint32_t updateMode = 0;
  uint32_t updateState = 0;
};

static_assert(sizeof(GlobalStatusBlock) == kStatusBlockSize);
static_assert(offsetof(GlobalStatusBlock, size) == 0);
static_assert(offsetof(GlobalStatusBlock, agentVersion) == 4);
static_assert(offsetof(GlobalStatusBlock, productVersion) == 36);
static_assert(offsetof(GlobalStatusBlock, flavor) == 40);
static_assert(offsetof(GlobalStatusBlock, channel) == 72);
static_assert(offsetof(GlobalStatusBlock, updateMode) == 104);
static_assert(offsetof(GlobalStatusBlock, updateState) == 108);

// Fills one text field, NUL-padded; false (field left alone) when the text would not fit.
inline bool SetStatusText(char (&field)[kStatusTextSize], std::string_view text) noexcept {
  if (text.size() >= kStatusTextSize) return false;
  std::memset(field, 0, kStatusTextSize);
  std::memcpy(field, text.data(), text.size());
  return true;
}

// A block a reader can trust: its size field is right and every text ends inside its field, so
// nothing reads past it. A writer that died halfway may have left neither.
inline bool IsWholeStatusBlock(const GlobalStatusBlock& block) noexcept {
  const auto terminated = [](const char(&field)[kStatusTextSize]) {
    return std::memchr(field, 0, kStatusTextSize) != nullptr;
  };
  return block.size == kStatusBlockSize && terminated(block.agentVersion) &&
         terminated(block.flavor) && terminated(block.channel);
}

}  // namespace rlu
