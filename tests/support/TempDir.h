// A fresh folder under the temporary folder, removed with everything in it when the object goes.
#pragma once

#include <string>

namespace rlu::test {

class TempDir {
 public:
  // Throws std::runtime_error when no folder can be made.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, ending in a backslash.
  const std::string& path() const noexcept { return path_; }
  // path() + name.
  std::string file(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Writes `content` to `path` (binary); false on failure.
bool WriteFileText(const std::string& path, const std::string& content);
// The whole file, or an empty text when it cannot be read.
std::string ReadFileText(const std::string& path);

}  // namespace rlu::test
