/*
 * Cuts the import command out of a "~"-separated channel list, so that "A~cmd=importrlcfileonly~B"
 * becomes "A~B".
 */
#include "servicemanager/ImportRequest.h"

namespace rlu {

std::optional<std::string> WithoutImportCommand(const std::string& list) {
  const std::size_t found = list.find(kImportOnlyCommand);
  if (found == std::string::npos) return std::nullopt;
  std::size_t rest = found + sizeof(kImportOnlyCommand) - 1;
  if (rest < list.size() && list[rest] == '~') ++rest;
  std::string result = list.substr(0, found) + list.substr(rest);
  // With the command last, "A~cmd=importrlcfileonly" has left "A~", which becomes "A".
  if (!result.empty() && result.back() == '~') result.pop_back();
  return result;
}

}  // namespace rlu
