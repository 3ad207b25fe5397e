// The channel names a product knows before its service manager is opened: those of its service
// guide and those its channel file holds. Opening a product writes its channel file, so a channel
// name the product does not know is refused from these, before anything is written.
#pragma once

#include <string>
#include <vector>

namespace rlsvc {

// The NAME of every SERVICE element of the guide file's bytes (UTF-8 unless a byte order mark or
// the declaration says otherwise), entities decoded, in the ANSI code page; a name without an ANSI
// form is left out, as no argument can name it.
std::vector<std::string> GuideChannelNames(const std::string& guideBytes);

// The known name nearest to `name` (by edits, without case) when it is near enough to be a typing
// mistake; empty otherwise.
std::string NearestName(const std::string& name, const std::vector<std::string>& known);

// Whether the name is one of them, without case.
bool IsKnownName(const std::string& name, const std::vector<std::string>& known);

}  // namespace rlsvc
