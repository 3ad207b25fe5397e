// The file-import form of an UpdateNow channel list: the command "cmd=importrlcfileonly" among
// the channel names asks the agent to import channel files instead of downloading.
#pragma once

#include <optional>
#include <string>

namespace rlu {

constexpr char kImportOnlyCommand[] = "cmd=importrlcfileonly";

// The list without its first "cmd=importrlcfileonly" (and the "~" right after it; one "~" left at
// the end goes too), or nothing when the list holds no such text.
std::optional<std::string> WithoutImportCommand(const std::string& list);

}  // namespace rlu
