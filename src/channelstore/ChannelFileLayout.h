// The parts of the channel file's layout that more than one component reads or writes: the
// section of the file's own settings, the channel list and its next number, and how a channel's
// "HTMLPath" says where its HTML description is.
#pragma once

#include <string>
#include <string_view>

namespace rlu::channel_file {

// The settings of the channel file as a whole; every other section (but the list) is a channel's.
inline constexpr char kChannelInfoSection[] = "ChannelInfo";
// One key per channel, whose value is the channel's name.
inline constexpr char kChannelListSection[] = "ChannelList";
// Store information 34: the number the next channel of the list receives, as decimal text.
inline constexpr int kNextChannelInfo = 34;

// The list's key for `position`: "Chan" and the number in at least three digits (Chan007,
// Chan1234).
std::string ChannelListKey(long position);

// The flags that name a description's kind in the service guide, the services document and the
// service manager's SetHTMLDescriptionFile, in the order of the codes "HTMLPath" stores for them:
// relative to the application's component folder (0), to the channel's download folder (1), a
// full path or URL (2). The document shows NOTSET for a channel without a description.
inline constexpr wchar_t kComponentFolderFlag[] = L"DIR_PATH_CHANNEL_0";
inline constexpr wchar_t kChannelFolderFlag[] = L"DIR_PATH_CHANNEL";
inline constexpr wchar_t kFullPathFlag[] = L"DIR_PATH_FULL";
inline constexpr wchar_t kNotSetFlag[] = L"NOTSET";

// The code stored for a flag, case ignored: "0", "1", and "2" for any other text.
const char* HtmlPathCode(std::wstring_view flag) noexcept;
// The flag of a code; NOTSET for a number that is none.
const wchar_t* HtmlPathFlag(long code) noexcept;

}  // namespace rlu::channel_file
