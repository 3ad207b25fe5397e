// One line per call, appended to the file VOLLINK_LOG names, so tests see what was asked.
#pragma once

#include <string>

namespace vollink {

// Writes `what`, a space and `detail` as one line.
void Log(const std::string& logPath, const char* what, const std::string& detail = {}) noexcept;

}  // namespace vollink
