// Where one channel file is, in the forms the store needs: the ANSI full path for Windows'
// profile functions, the extended wide path for the file calls (its temporary sibling may be
// longer than MAX_PATH), and one identity per file whatever the spelling.
//
// The identity is taken from the file system, not from the text of the path: the volume serial
// number and file index of the file's folder, and the file's long name in one case. A short
// (8.3) name, a "\\?\" path or a second drive letter for the same folder all give the same
// identity. The file's own index would not do: every write replaces the file by a new one.
// The folder is the same before the file exists and after, so two writers racing to create the
// file meet the same lock, as long as both name it by its long name; a short name of a file that
// does not exist yet names no file at all, and its identity is checked again once the file
// exists (`named()`).
#pragma once

#include <string>

namespace rlu::channel {

class ChannelFilePath {
 public:
  // kChannelOk, or kChannelInvalidArgument / kChannelTooLong for a path the store refuses.
  static int Resolve(const char* file, ChannelFilePath* out);

  const std::string& full() const noexcept { return full_; }
  const std::wstring& extended() const noexcept { return extended_; }
  // The file beside it whose lock and shared count every writer of the file meets: named after
  // the identity's name, so every spelling of the name finds the same one.
  const std::wstring& lockFile() const noexcept { return lockFile_; }
  // Equal for every spelling of the same file.
  const std::string& identity() const noexcept { return identity_; }
  // True when the file existed when it was resolved, so the identity carries its long name.
  bool named() const noexcept { return named_; }

 private:
  std::string full_;
  std::wstring extended_;
  std::wstring lockFile_;
  std::string identity_;
  bool named_ = false;
};

}  // namespace rlu::channel
