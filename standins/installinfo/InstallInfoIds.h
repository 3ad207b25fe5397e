// How a channel's install-info class is named: the ProgID the service manager forms from the
// channel name, and a class identifier derived from the name, so that registration and the
// class-object lookup agree without a table of their own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace rld {

// Letters, digits, '_' and '-', 1 to 110 characters: a ProgID part and a registry value name, and
// short enough that the service manager's 260-character ProgID limit always holds.
bool IsInstallInfoChannel(const std::string& channel) noexcept;
// "RLDInstallInfo" + channel + ".RLDInstallPending" + channel + ".1"
std::string InstallInfoProgId(const std::string& channel);
// The same without ".1".
std::string InstallInfoVersionIndependentProgId(const std::string& channel);
// The same for every spelling of the channel, as its ProgIDs are.
CLSID InstallInfoClsid(const std::string& channel) noexcept;
// Splits "A,B C;D" at commas, semicolons and blanks; false (and nothing) when a name is not a
// valid channel or the list names none.
bool ParseChannelList(const std::wstring& list, std::vector<std::string>* channels);

}  // namespace rld
