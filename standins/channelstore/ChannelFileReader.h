// Reading a channel file whole, with the size and write time that tell a cached copy is stale.
#pragma once

#include <cstdint>
#include <string>

namespace rlu::channel {

struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t writeTime = 0;
  bool operator==(const FileStamp&) const = default;
};

enum class ReadStatus { kOk, kMissing, kUnreadable };

// The whole file and its stamp, both taken from the same open handle.
ReadStatus ReadWholeFile(const std::wstring& path, std::string* bytes, FileStamp* stamp);
// The stamp of the file now; false when it cannot be had (a missing file among others).
bool QueryStamp(const std::wstring& path, FileStamp* stamp);

}  // namespace rlu::channel
