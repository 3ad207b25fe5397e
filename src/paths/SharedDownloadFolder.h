// The rule a folder must pass before it becomes the product's shared download folder, which
// every process of every installation then downloads into and locks channels under.
#pragma once

#include <cstddef>

namespace rlu {

// True for an absolute folder below a root, "X:\folder..." or "\\server\share\folder...", whose
// every part after the root is one plain path component (PathText.h), with at most one backslash
// at its end; and which, with that backslash, still leaves room in a path buffer for the update
// folder of a channel whose name is `longestChannel` characters long. A relative folder would be a
// different one in each process, one that does not fit would give the channels no folder at all,
// and a drive or share root would put the channels' folders beside the system's own ("C:\Windows").
bool IsSharedDownloadFolder(const char* folder, std::size_t longestChannel) noexcept;

}  // namespace rlu
