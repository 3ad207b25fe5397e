// The channel settings `rlsvc set` writes, by the names users give them.
#pragma once

#include <string>
#include <string_view>

namespace rlsvc {

enum class SettingKind { Flag, Text };

// Which call stores the setting.
enum class SettingTarget {
  Active,           // the service's Active, stored by CommitService
  Hidden,           // the service's Hidden, stored by CommitService
  Foreground,       // the service's ForegroundDownloadEnabled, stored by CommitService
  Background,       // the service's BackgroundDownloadEnabled, stored by CommitService
  AlwaysUpdate,     // the service manager's AlwaysUpdate
  DisplayName,      // the service manager's DisplayName
  HtmlDescription,  // the service manager's SetHTMLDescriptionFile, as a full path or URL
};

struct ChannelSetting {
  const char* name;
  SettingKind kind;
  SettingTarget target;
  const char* key;  // its key in the JSON of `show`
  // The service guide owns it: every start of a service manager puts the guide's value back.
  bool guideOwned;
};

// The setting of that name or JSON key, in any case; null for none.
const ChannelSetting* FindChannelSetting(std::string_view name);

// Checks a value for the setting; false with the reason.
bool CheckSettingValue(const ChannelSetting& setting, const std::string& value, std::string* error);

// The names, comma-separated, for messages and help.
std::string ChannelSettingNames();

}  // namespace rlsvc
