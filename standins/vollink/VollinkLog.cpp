#include "VollinkLog.h"

#include <windows.h>

#include "com/Handles.h"

namespace vollink {

void Log(const std::string& logPath, const char* what, const std::string& detail) noexcept {
  if (logPath.empty()) return;
  // Request threads log too: one write per line with FILE_APPEND_DATA keeps lines whole.
  rlu::UniqueFileHandle file(::CreateFileA(logPath.c_str(), FILE_APPEND_DATA,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  try {
    const std::string text = std::string(what) + (detail.empty() ? "" : " ") + detail + "\r\n";
    DWORD written = 0;
    ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  } catch (...) {
    // A log line lost for want of memory changes nothing the client sees.
  }
}

}  // namespace vollink
