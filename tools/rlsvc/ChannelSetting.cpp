#include "ChannelSetting.h"

#include "CommandLine.h"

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

// The channel file holds one line per value and the store works in 260-byte buffers.
constexpr size_t kLongestText = 259;

}  // namespace

const ChannelSetting* FindChannelSetting(std::string_view name) {
  for (const ChannelSetting& setting : kSettings) {
    if (name == setting.name) return &setting;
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
