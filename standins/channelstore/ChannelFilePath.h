// Where one channel file is, in the forms the store needs: the ANSI full path for Windows'
// profile functions, the extended wide path for the file calls (its temporary sibling may be
// longer than MAX_PATH), and one identity per file whatever the spelling.
#pragma once

#include <string>

namespace rlu::channel {

class ChannelFilePath {
 public:
  // kChannelOk, or kChannelInvalidArgument / kChannelTooLong for a path the store refuses.
  static int Resolve(const char* file, ChannelFilePath* out);

  const std::string& full() const noexcept { return full_; }
  const std::wstring& extended() const noexcept { return extended_; }
  // Written in full before it replaces the file.
  const std::wstring& temporary() const noexcept { return temporary_; }
  // The full path in one case: equal for every spelling of the same file.
  const std::string& identity() const noexcept { return identity_; }

 private:
  std::string full_;
  std::wstring extended_;
  std::wstring temporary_;
  std::string identity_;
};

}  // namespace rlu::channel
