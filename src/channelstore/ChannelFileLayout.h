// The channel file's vocabulary: every section, key, information number and channel attribute
// number the product reads or writes, the channel list's keys, how a channel's "HTMLPath" says
// where its HTML description is, and how a stored number is read. Nothing else in the product
// spells a word of the file, so a typo cannot make a second key.
#pragma once

#include <string>
#include <string_view>

namespace rlu::channel_file {

// Sections. The settings of the channel file as a whole; every other section (but the list) is
// a channel's, named after the channel.
inline constexpr char kChannelInfoSection[] = "ChannelInfo";
// One key per channel, whose value is the channel's name.
inline constexpr char kChannelListSection[] = "ChannelList";

// Keys of section "ChannelInfo".
inline constexpr char kBackgroundPermittedKey[] = "BackgroundPermitted";
inline constexpr char kDownloadDirectoryKey[] = "DownloadDirectory";
// "1" when kDownloadDirectoryKey names a folder shared with other installations.
inline constexpr char kDownloadDirectorySharedKey[] = "DownloadDirectoryShared";
// kBackgroundEnabledKey (below) is also the product-wide background setting of "ChannelInfo".

// Keys of a channel's section. The flags are stored as "1" and "0".
inline constexpr char kStatusKey[] = "Status";
inline constexpr char kFrequencyKey[] = "Frequency";
inline constexpr char kSourceUrlKey[] = "SourceURL";
inline constexpr char kUpdateDirKey[] = "UDDir";
inline constexpr char kSourceUrlForegroundKey[] = "SourceURL_FG";
inline constexpr char kUpdateDirForegroundKey[] = "UDDir_FG";
inline constexpr char kActiveEnabledKey[] = "ActiveEnabled";
inline constexpr char kHiddenEnabledKey[] = "HiddenEnabled";
inline constexpr char kBackgroundEnabledKey[] = "BackgroundEnabled";
inline constexpr char kForegroundEnabledKey[] = "ForegroundEnabled";
inline constexpr char kDescriptionKey[] = "Description";
inline constexpr char kHotInstallKey[] = "HotInstall";
// The description's kind as a code (HtmlPathCode below) and its file, path or URL.
inline constexpr char kHtmlPathKey[] = "HTMLPath";
inline constexpr char kHtmlDescriptionUrlKey[] = "HTMLDescriptionURL";
inline constexpr char kAlwaysUpdateKey[] = "AlwaysUpdate";
inline constexpr char kDisplayNameKey[] = "DisplayName";
// The message level, "0" to "3" (kHiddenMessageLevel below).
inline constexpr char kMessageKey[] = "Message";
inline constexpr char kUploadObjectKey[] = "UploadObj";
inline constexpr char kLastUpdateKey[] = "LastUpdate";
inline constexpr char kLastInstallKey[] = "LastInstall";
inline constexpr char kEditionKey[] = "Edition";
// The channel's error code, and one that, when set, is reported instead of it.
inline constexpr char kErrorKey[] = "Error";
inline constexpr char kErrorTestKey[] = "ErrorTest";

// The message level at which the message component says whether the channel is shown and
// which of its codes is the channel's error.
inline constexpr int kHiddenMessageLevel = 2;

// Store information (numbered values of the file as a whole). 34: the number the next channel
// of the list receives, as decimal text; 50: "1" in a file the service manager created; 65: "1"
// once background downloads were permitted; 70: emptied when the application starts.
inline constexpr int kNextChannelInfo = 34;
inline constexpr int kNewFileInfo = 50;
inline constexpr int kBackgroundPermittedInfo = 65;
inline constexpr int kApplicationStartInfo = 70;

// Channel attributes (numbered values of one channel). The target is also how the store tells
// a channel it knows: an empty one has not been added yet, unless the channel list names it.
inline constexpr int kTargetAttribute = 1;
inline constexpr int kSourceAttribute = 2;
inline constexpr int kFrequencyAttribute = 3;

// Attributes a new channel receives with fixed values. Nothing in the product reads them back
// and their meaning is the store's own, so each is named by its number.
struct FixedAttribute {
  int number;
  const char* value;
};
inline constexpr FixedAttribute kFixedAttribute6{6, "5"};
inline constexpr FixedAttribute kFixedAttribute7{7, "2"};
inline constexpr FixedAttribute kFixedAttribute8{8, "3"};
inline constexpr FixedAttribute kFixedAttribute11{11, "0"};
inline constexpr FixedAttribute kNewChannelFixedAttributes[] = {
    kFixedAttribute6, kFixedAttribute7, kFixedAttribute8, kFixedAttribute11};

// The list's key for `position`: "Chan" and the number in at least three digits (Chan007,
// Chan1234).
std::string ChannelListKey(long position);

// A stored number (and the guide's FREQUENCY, so that what is stored reads back the same): white
// space, a sign and the digits up to the first other character; 0 without digits or text. A
// number beyond the 32-bit range reads as the nearest end of it, as strtol reads it.
int StoredNumber(const char* text) noexcept;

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
