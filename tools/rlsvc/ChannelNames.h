// The channel names a product knows before its service manager is opened: those of its service
// guide and those its channel file holds. Opening a product writes its channel file, so a channel
// name the product does not know is refused from these, before anything is written.
#pragma once

#include <string>
#include <vector>

namespace rlsvc {

// The NAME of every SERVICE element of the guide text, entities decoded, in the order given.
std::vector<std::string> GuideChannelNames(const std::string& guideText);

// The known name nearest to `name` (by edits, without case) when it is near enough to be a typing
// mistake; empty otherwise.
std::string NearestName(const std::string& name, const std::vector<std::string>& known);

// Whether the name is one of them, without case.
bool IsKnownName(const std::string& name, const std::vector<std::string>& known);

}  // namespace rlsvc
