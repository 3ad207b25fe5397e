// The version resources of files, as the check for a pending updater installation compares the
// host application with the updater.
#pragma once

#include <windows.h>

namespace rlu {

class FileVersionReader {
 public:
  virtual ~FileVersionReader() = default;
  // The file version's major and third parts, both -1 when the file has none.
  virtual void Parts(const char* path, long* major, long* third) noexcept = 0;
};

// The fixed part of the file's version resource: 0, or the Windows error of the failing step.
DWORD ReadFileFixedInfo(const char* path, VS_FIXEDFILEINFO* info) noexcept;
// Reads the files' own version resources.
FileVersionReader& ProductionFileVersionReader();

}  // namespace rlu
