#include "ChannelSetting.h"

#include <cctype>

#include "CommandLine.h"
#include "SameWithoutCase.h"

namespace rlsvc {
namespace {

constexpr ChannelSetting kSettings[] = {
    {"active", SettingKind::Flag, SettingTarget::Active, "active", false},
    {"hidden", SettingKind::Flag, SettingTarget::Hidden, "hidden", false},
    {"foreground", SettingKind::Flag, SettingTarget::Foreground, "foreground", false},
    {"background", SettingKind::Flag, SettingTarget::Background, "background", false},
    {"always-update", SettingKind::Flag, SettingTarget::AlwaysUpdate, "alwaysUpdate", false},
    {"display-name", SettingKind::Text, SettingTarget::DisplayName, "displayName", true},
    {"html-description", SettingKind::Text, SettingTarget::HtmlDescription, "htmlDescription",
     false},
};

// A drive path (C:\\...), a UNC path (\\\\server\\share\\...) or an http, https or file URL without
// white space: what the readers of the description open as it stands.
bool IsFullPathOrUrl(const std::string& value) {
  if (value.size() > 3 && std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':' &&
      value[2] == '\\') {
    return true;
  }
  if (value.size() > 2 && value[0] == '\\' && value[1] == '\\' && value[2] != '\\') return true;
  for (const char* scheme : {"http://", "https://", "file://"}) {
    const size_t length = std::char_traits<char>::length(scheme);
    if (value.size() > length &&
        SameWithoutCase(std::string_view(value).substr(0, length), scheme)) {
      return value.find_first_of(" \t") == std::string::npos;
    }
  }
  return false;
}

// The channel file holds one line per value and the store works in 260-byte buffers.
constexpr size_t kLongestText = 259;

}  // namespace

const ChannelSetting* FindChannelSetting(std::string_view name) {
  for (const ChannelSetting& setting : kSettings) {
    // The JSON key of `show` names the setting too, so that a script can feed one into the other.
    if (SameWithoutCase(name, setting.name) || SameWithoutCase(name, setting.key)) {
      return &setting;
    }
  }
  return nullptr;
}

bool CheckSettingValue(const ChannelSetting& setting, const std::string& value,
                       std::string* error) {
  if (setting.kind == SettingKind::Flag) {
    bool flag = false;
    if (ParseBoolean(value, &flag)) return true;
    *error = std::string(setting.name) + " takes 0/1, true/false or yes/no, not \"" + value + "\"";
    return false;
  }
  if (value.empty()) {
    *error = std::string(setting.name) + " cannot be empty";
    return false;
  }
  if (value.size() > kLongestText) {
    *error = std::string(setting.name) + " is longer than 259 characters";
    return false;
  }
  if (value.find_first_of("\r\n") != std::string::npos) {
    *error = std::string(setting.name) + " cannot hold a line break";
    return false;
  }
  if (setting.target == SettingTarget::HtmlDescription && !IsFullPathOrUrl(value)) {
    *error =
        "html-description takes a full path (C:\\...\\file.htm, \\\\server\\share\\file.htm) or an "
        "http, https or file URL, not \"" +
        value + "\"";
    return false;
  }
  return true;
}

std::string ChannelSettingNames() {
  std::string names;
  for (const ChannelSetting& setting : kSettings) {
    if (!names.empty()) names += ", ";
    names += setting.name;
  }
  return names;
}

}  // namespace rlsvc
