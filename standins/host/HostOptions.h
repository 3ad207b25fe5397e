// The host stand-in's command line (see README.md).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace rlw {

// What an instance does when asked to close.
enum class OnClose { Exit, Ignore, Hang };

struct HostOptions {
  std::string title = "Ravenledge";
  bool visible = false;
  OnClose onClose = OnClose::Exit;
  std::string log;  // none when empty
  DWORD deadlineMs = 60000;
};

// False for an argument it does not know or a value that is missing or out of range.
bool ParseHostOptions(const std::vector<std::string>& arguments, HostOptions* options);

}  // namespace rlw
