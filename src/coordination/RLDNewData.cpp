#include "coordination/RLDNewData.h"

#include <sys/stat.h>

#include <cstring>

#include "paths/PathText.h"

namespace rlu {
namespace {

// A name that stays inside the folder: no separators, no drive, and not only dots and spaces,
// since Windows drops trailing dots and spaces and "..." or ".. " would name the folder itself or
// its parent.
bool IsPlainFileName(const char* name) noexcept {
  if (name[std::strspn(name, ". ")] == '\0') return false;
  return *rlu::FindCharacter(name, "\\/:") == '\0';
}

}  // namespace

RLDNewData::RLDNewData(const char* folder) noexcept : directory_{}, fileName_{}, path_{} {
  if (folder != nullptr && *folder != '\0') {
    const size_t length = std::strlen(folder);
    const bool hasSeparator = rlu::EndsWithBackslash(folder);
    // A folder too long for a path names no marker rather than a cut one.
    if (length + (hasSeparator ? 0 : 1) < MAX_PATH) {
      std::memcpy(directory_, folder, length);
      if (!hasSeparator) directory_[length] = '\\';
    }
  }
  SetFileName(nullptr);
}

RLDNewData::~RLDNewData() = default;

int RLDNewData::SetFileName(const char* name) noexcept {
  if (name == nullptr) name = kDefaultFileName;
  fileName_[0] = '\0';
  const size_t length = std::strlen(name);
  if (!IsPlainFileName(name) || length >= MAX_PATH) {
    ComputePath();
    return 1;
  }
  std::memcpy(fileName_, name, length + 1);
  ComputePath();
  return 0;
}

void RLDNewData::ComputePath() noexcept {
  path_[0] = '\0';
  // Without a folder or a name the path would name the current folder or the folder itself, and
  // their times say nothing about new data.
  if (directory_[0] == '\0' || fileName_[0] == '\0') return;
  const size_t directoryLength = std::strlen(directory_);
  const size_t nameLength = std::strlen(fileName_);
  if (directoryLength + nameLength >= MAX_PATH) return;
  std::memcpy(path_, directory_, directoryLength);
  std::memcpy(path_ + directoryLength, fileName_, nameLength + 1);
}

int64_t RLDNewData::GetTime() const noexcept {
  if (path_[0] == '\0') return -1;
  struct _stat64 status;
  if (_stat64(path_, &status) != 0) return -1;
  return status.st_mtime;
}

}  // namespace rlu
