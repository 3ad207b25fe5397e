// Status object names of one test, so that status tests run side by side.
#pragma once

#include <cstring>
#include <string>

#include "ChildProcess.h"
#include "coordination/GlobalStatusBlock.h"
#include "coordination/StatusObjectNames.h"

namespace rlu::test {

struct StatusTestNames {
  std::string section = UniqueObjectName("status-section");
  std::string mutex = UniqueObjectName("status-mutex");
  StatusObjectNames names() const { return {section.c_str(), mutex.c_str()}; }
};

// A block as the agent publishes it during a download.
inline GlobalStatusBlock SampleBlock() {
  GlobalStatusBlock block;
  SetStatusText(block.agentVersion, "4.2.17");
  block.productVersion = 27;
  SetStatusText(block.flavor, "tilkfenn");
  SetStatusText(block.channel, "Payroll");
  block.updateMode = 2;
  block.updateState = 5;
  return block;
}

// What a caller passes: the size field it must set, and something in every other field so that
// a read that should leave it alone shows when it did not.
inline GlobalStatusBlock CallerBlock(uint32_t size = kStatusBlockSize) {
  GlobalStatusBlock block;
  block.size = size;
  SetStatusText(block.agentVersion, "untouched");
  block.productVersion = 99;
  SetStatusText(block.flavor, "untouched");
  SetStatusText(block.channel, "untouched");
  block.updateMode = 77;
  block.updateState = 88;
  return block;
}

inline bool SameBytes(const GlobalStatusBlock& a, const GlobalStatusBlock& b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

}  // namespace rlu::test
