#include "services/ServiceSync.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

#include "channelstore/ChannelFileLayout.h"
#include "com/AnsiText.h"
#include "paths/PathText.h"
#include "services/ServiceAttributes.h"
#include "services/ServiceGuideLoader.h"

namespace rlu {
namespace {

// The guide's words and the channel file's, side by side.
using namespace service;
using namespace channel_file;

constexpr const char* kPatchChannels[] = {"Patch", "EPatch", "FPatch", "SPatch"};
constexpr char kComponentFolder[] = "Components\\RLUpdate\\";

const char* StoreBool(bool value) noexcept { return value ? "1" : "0"; }

AnsiString AnsiAttribute(CDOMElement& element, const wchar_t* name) {
  const Bstr value = Attribute(element, name);
  return AnsiFromBstr(value.get());
}

bool GuideFlag(CDOMElement& element, const wchar_t* name) {
  const Bstr value = Attribute(element, name);
  return IsTrueText(value.get());
}

void SetText(CDOMElement& element, const wchar_t* name, const std::string& text) {
  const Bstr value = BstrFromAnsi(text);
  element.setAttribute(name, value.get());
}

// The guide's message level as the store keeps it; null (no value) for anything unknown.
const char* MessageValue(BSTR text) noexcept {
  const std::wstring_view value = View(text);
  if (value == L"0") return "0";
  if (value == L"1" || IsTrueText(text)) return "1";
  if (value == L"2") return "2";
  if (value == L"3") return "3";
  return nullptr;
}

bool IsPatchChannel(const AnsiString& name) noexcept {
  if (name.null()) return false;
  for (const char* patch : kPatchChannels) {
    if (name.str() == patch) return true;
  }
  return false;
}

}  // namespace

// The guide's values read before anything is written, in the guide's own texts.
struct ServiceSync::Guide {
  AnsiString name;
  std::string frequency;
  AnsiString source;
  AnsiString updateDir;
  AnsiString target;
  Bstr sourceForeground;
  AnsiString sourceForegroundText;
  AnsiString updateDirForeground;
  AnsiString description;
  AnsiString htmlDescriptionFile;
  AnsiString displayName;
  AnsiString uploadObject;
  bool patchChannel = false;

  // The store section; null for a SERVICE without a NAME, which the store refuses.
  const char* channel() const noexcept { return name.c_str(); }
};

ServiceSync::ServiceSync(ServicesState& state, const ServicesDependencies& dependencies,
                         std::string hostingProvider)
    : state_(state), dependencies_(dependencies), hostingProvider_(std::move(hostingProvider)) {}

int ServiceSync::Run(CDOMElement& element) {
  Guide guide;
  try {
    guide = ReadGuide(element);
  } catch (const UnrepresentableText&) {
    // Read before anything is written: a best-fit look-alike would store one channel's settings
    // under another's name, and a failure halfway would leave a channel half made.
    return kUnrepresentableChannel;
  }
  char target[kPathBufferSize] = {};
  int result = dependencies_.channelStore.getChannelAttribute(
      state_.m_channelFile, guide.channel(), kTargetAttribute, target, sizeof(target));
  // A channel without a target keeps an empty attribute 1 for good: its entry in the channel
  // list is what says it was made.
  const bool isNew = result == 0 && target[0] == '\0' && !IsListed(guide);
  if (isNew) result = AddChannel(guide);
  // Only the document changes, never the guide file; new channels then store "0".
  if (guide.patchChannel && hostingProvider_ != kNoHostingProvider) {
    element.setAttribute(kAlwaysUpdate, L"false");
  }
  if (result == 0) {
    result = isNew ? WriteNewSettings(element, guide) : RefreshSettings(element, guide);
  }
  if (result == 0) result = ShowSettings(element, guide);
  TakeProbeUrls(guide);
  return result;
}

ServiceSync::Guide ServiceSync::ReadGuide(CDOMElement& element) const {
  Guide guide;
  guide.frequency = std::to_string(StoredNumber(AnsiAttribute(element, kFrequency).c_str()));
  guide.name = AnsiAttribute(element, kName);
  guide.source = AnsiAttribute(element, kSource);
  guide.updateDir = AnsiAttribute(element, kUpdateDir);
  guide.target = AnsiAttribute(element, kTarget);
  guide.sourceForeground = Attribute(element, kSourceForeground);
  guide.sourceForegroundText = AnsiFromBstr(guide.sourceForeground.get());
  guide.updateDirForeground = AnsiAttribute(element, kUpdateDirForeground);
  guide.description = AnsiAttribute(element, kDescription);
  guide.htmlDescriptionFile = AnsiAttribute(element, kHtmlDescriptionFile);
  guide.displayName = AnsiAttribute(element, kDisplayName);
  guide.uploadObject = AnsiAttribute(element, kUploadObject);
  guide.patchChannel = IsPatchChannel(guide.name);
  return guide;
}

int ServiceSync::AddChannel(const Guide& guide) {
  ChannelStore& store = dependencies_.channelStore;
  const char* file = state_.m_channelFile;
  int result = 0;
  auto write = [&](const char* key, const char* value) {
    if (result == 0) result = store.writeString(guide.channel(), key, value, file);
  };
  auto attribute = [&](int number, const char* value) {
    if (result == 0) result = store.setChannelAttribute(file, guide.channel(), number, value);
  };
  write(kStatusKey, "1");
  attribute(kSourceAttribute, guide.source.c_str());
  if (!guide.updateDir.null()) write(kUpdateDirKey, guide.updateDir.c_str());
  attribute(kFrequencyAttribute, guide.frequency.c_str());
  for (const FixedAttribute& fixed : kNewChannelFixedAttributes) {
    attribute(fixed.number, fixed.value);
  }
  // The target and the list entry make the channel one the store knows, so they come last: a
  // creation the store stops before them leaves a channel that is still new at the next load,
  // and is made whole then.
  attribute(kTargetAttribute, guide.target.c_str());
  return result == 0 ? AppendToChannelList(guide) : result;
}

int ServiceSync::AppendToChannelList(const Guide& guide) {
  ChannelStore& store = dependencies_.channelStore;
  const char* file = state_.m_channelFile;
  char number[kPathBufferSize] = {};
  const int read = store.getInfo(file, kNextChannelInfo, number, sizeof(number));
  if (read != 0 || number[0] == '\0') return read;
  // The list has always been numbered with 16-bit signed numbers; stored numbers beyond that
  // range are read the same way.
  const auto position = static_cast<std::int16_t>(static_cast<std::uint16_t>(StoredNumber(number)));
  const std::string key = ChannelListKey(position);
  // The entry only lists the channel; the channel itself is in the store already, so a lost
  // entry does not stop it, and the next number is taken either way.
  const int entered = store.writeString(kChannelListSection, key.c_str(), guide.channel(), file);
  if (entered == 0 && listed_) listed_->insert(guide.name.str());
  const auto next = static_cast<std::int16_t>(position + 1);
  return store.setInfo(file, kNextChannelInfo, std::to_string(next).c_str());
}

int ServiceSync::WriteNewSettings(CDOMElement& element, const Guide& guide) {
  ChannelStore& store = dependencies_.channelStore;
  int result = 0;
  auto write = [&](const char* key, const char* value) {
    if (result == 0) result = store.writeString(guide.channel(), key, value, state_.m_channelFile);
  };
  write(kActiveEnabledKey, StoreBool(GuideFlag(element, kActive)));
  write(kHiddenEnabledKey, StoreBool(GuideFlag(element, kHidden)));
  write(kBackgroundEnabledKey, StoreBool(GuideFlag(element, kEnableBackground)));
  write(kForegroundEnabledKey, StoreBool(GuideFlag(element, kEnableForeground)));
  write(kDescriptionKey, guide.description.c_str());
  write(kHotInstallKey, StoreBool(GuideFlag(element, kHotInstall)));
  const Bstr htmlPath = Attribute(element, kHtmlPath);
  if (!htmlPath.empty()) {
    write(kHtmlPathKey, HtmlPathCode(View(htmlPath.get())));
    write(kHtmlDescriptionUrlKey, guide.htmlDescriptionFile.c_str());
  }
  write(kAlwaysUpdateKey, StoreBool(GuideFlag(element, kAlwaysUpdate)));
  if (!guide.displayName.empty()) write(kDisplayNameKey, guide.displayName.c_str());
  const Bstr message = Attribute(element, kMessage);
  if (!message.null()) write(kMessageKey, MessageValue(message.get()));
  if (!guide.uploadObject.null()) write(kUploadObjectKey, guide.uploadObject.c_str());
  return result;
}

int ServiceSync::RefreshSettings(CDOMElement& element, const Guide& guide) {
  int result = 0;
  auto change = [&](const char* key, const char* value) {
    if (result == 0) {
      result = WriteIfChanged(dependencies_.channelStore, state_.m_channelFile, guide.channel(),
                              key, value);
    }
  };
  change(kFrequencyKey, guide.frequency.c_str());
  change(kSourceUrlKey, guide.source.c_str());
  if (!guide.updateDir.empty()) change(kUpdateDirKey, guide.updateDir.c_str());
  if (!guide.sourceForegroundText.empty()) {
    change(kSourceUrlForegroundKey, guide.sourceForegroundText.c_str());
    change(kUpdateDirForegroundKey, guide.updateDirForeground.c_str());
  }
  change(kDisplayNameKey, guide.displayName.empty() ? guide.channel() : guide.displayName.c_str());
  const Bstr message = Attribute(element, kMessage);
  if (!message.null()) change(kMessageKey, MessageValue(message.get()));
  if (!guide.uploadObject.null()) change(kUploadObjectKey, guide.uploadObject.c_str());
  if (guide.patchChannel) {
    const Bstr alwaysUpdate = Attribute(element, kAlwaysUpdate);
    if (!alwaysUpdate.null()) change(kAlwaysUpdateKey, StoreBool(IsTrueText(alwaysUpdate.get())));
  }
  return result;
}

int ServiceSync::ShowSettings(CDOMElement& element, const Guide& guide) {
  const char* channel = guide.channel();
  const std::string& name = guide.name.str();
  auto showFlag = [&](const wchar_t* attribute, bool value) {
    element.setAttribute(attribute, value ? kTrue : kFalse);
  };

  {
    const StoredText message = Read(channel, kMessageKey);
    const bool askComponent = message.read() && !message.text.empty() &&
                              StoredNumber(message.text.c_str()) == kHiddenMessageLevel;
    // The entry is held until "HiddenEnabled" has been read, as the component expects.
    const std::unique_ptr<MessageEntry> second = askComponent ? SecondMessage() : nullptr;
    const bool hidden = (askComponent && !second) ||
                        StoredFlag(channel, kHiddenEnabledKey, GuideFlag(element, kHidden));
    showFlag(kHidden, hidden);
  }
  showFlag(kActive, StoredFlag(channel, kActiveEnabledKey, GuideFlag(element, kActive)));
  showFlag(kBackgroundEnabled,
           StoredFlag(channel, kBackgroundEnabledKey, GuideFlag(element, kEnableBackground)));
  showFlag(kForegroundEnabled,
           StoredFlag(channel, kForegroundEnabledKey, GuideFlag(element, kEnableForeground)));

  const StoredText description = Read(channel, kDescriptionKey);
  SetText(element, kDescription, description.read() ? description.text : name);
  ShowHtmlDescription(element, guide);

  // A channel that has never been updated has no "LastUpdate" yet: the normal case on a fresh
  // installation, not a store failure.
  const StoredText lastUpdate = Read(channel, kLastUpdateKey);
  if (!lastUpdate.read() && lastUpdate.result != ChannelStore::kNotFound) return lastUpdate.result;
  SetText(element, kLastUpdate, lastUpdate.text);

  const StoredText alwaysUpdate = Read(channel, kAlwaysUpdateKey);
  showFlag(kAlwaysUpdate, alwaysUpdate.read() && IsStoredTrue(alwaysUpdate.text));

  const StoredText displayName = Read(channel, kDisplayNameKey);
  SetText(element, kDisplayName, displayName.read() ? displayName.text : name);
  if (const StoredText message = Read(channel, kMessageKey); message.read()) {
    element.setAttribute(kMessage, StoredNumber(message.text.c_str()) != 0 ? kTrue : kFalse);
  }
  return 0;
}

void ServiceSync::ShowHtmlDescription(CDOMElement& element, const Guide& guide) {
  const char* channel = guide.channel();
  const StoredText htmlPath = Read(channel, kHtmlPathKey);
  if (!htmlPath.read() || htmlPath.text.empty()) {
    element.setAttribute(kHtmlPath, kNotSetFlag);
    return;
  }
  const long code = StoredNumber(htmlPath.text.c_str());
  const StoredText url = Read(channel, kHtmlDescriptionUrlKey);
  if (!url.read()) {
    element.setAttribute(kHtmlPath, kNotSetFlag);
    return;
  }
  std::string path;
  if (code == 0) {
    const char* appPath = state_.m_paths.GetAppPath();
    if (appPath && *appPath) path = std::string(appPath) + kComponentFolder;
  } else if (code == 1 && channel) {
    const char* folder = state_.m_paths.GetChannelDownloadDirUnder(DownloadBase(), channel);
    if (folder) path = folder;
  }
  // A description relative to a folder that cannot be named would be read relative to wherever
  // its reader stands: there is no usable description then.
  // So would one that climbs out of its folder ("..\\..\\x.htm").
  if ((code == 0 || code == 1) &&
      (path.empty() || (!url.text.empty() && !IsNameInsideFolder(url.text.c_str())))) {
    element.setAttribute(kHtmlPath, kNotSetFlag);
    return;
  }
  path += url.text;
  SetText(element, kHtmlDescriptionFile, path);
}

const char* ServiceSync::DownloadBase() {
  if (!downloadBaseKnown_) {
    downloadBaseKnown_ = true;
    const char* base = state_.m_paths.GetDownloadBaseDir();
    hasDownloadBase_ = base && std::strlen(base) < sizeof(downloadBase_);
    if (hasDownloadBase_) std::strcpy(downloadBase_, base);
  }
  return hasDownloadBase_ ? downloadBase_ : nullptr;
}

void ServiceSync::TakeProbeUrls(const Guide& guide) {
  if (guide.sourceForeground.null()) return;
  const std::wstring_view source = View(guide.sourceForeground.get());
  if (state_.m_httpProbeUrl.null() && source.starts_with(L"http:")) {
    state_.m_httpProbeUrl = guide.sourceForeground;
  }
  if (state_.m_httpsProbeUrl.null() && source.starts_with(L"https:")) {
    state_.m_httpsProbeUrl = guide.sourceForeground;
  }
}

std::unique_ptr<MessageEntry> ServiceSync::SecondMessage() const {
  const Bstr flavor = BstrFromAnsi(state_.m_flavor);
  const Bstr appPath = BstrFromAnsi(state_.m_appPath);
  const std::unique_ptr<MessageInstance> component = OpenMessageInstance(
      dependencies_.messageComponent, state_.m_version, flavor.get(), appPath.get());
  if (!component) return nullptr;
  std::unique_ptr<MessageList> list;
  if (FAILED(component->GetMessages(&list)) || !list) return nullptr;
  std::unique_ptr<MessageEntry> entry;
  if (list->GetEntry(1, &entry) != S_OK || !entry) return nullptr;
  // The collection goes first, then the component; the entry stays with the caller.
  list.reset();
  return entry;
}

bool ServiceSync::StoredFlag(const char* channel, const char* key, bool unrecorded) const {
  const StoredText value = Read(channel, key);
  if (value.result == ChannelStore::kNotFound) return unrecorded;
  // A store that cannot answer at all shows the flag set, as the read-back always has.
  if (!value.read()) return true;
  return IsStoredTrue(value.text);
}

bool ServiceSync::IsStoredTrue(const std::string& text) const {
  // An empty value says nothing set, as every other reader of the store's booleans takes it.
  return !text.empty() && dependencies_.channelStore.boolString(text.c_str());
}

bool ServiceSync::IsListed(const Guide& guide) {
  if (guide.name.null()) return false;
  if (!listed_) listed_ = ReadChannelList();
  return listed_->count(guide.name.str()) != 0;
}

std::set<std::string> ServiceSync::ReadChannelList() const {
  ChannelStore& store = dependencies_.channelStore;
  const char* file = state_.m_channelFile;
  std::set<std::string> names;
  char number[kPathBufferSize] = {};
  if (store.getInfo(file, kNextChannelInfo, number, sizeof(number)) != 0 || number[0] == '\0') {
    return names;
  }
  // The positions handed out so far, in the list's 16-bit numbering: 0 up to the next number,
  // or, once that has wrapped round to negative numbers, every position up to it.
  const auto next = static_cast<std::int16_t>(static_cast<std::uint16_t>(StoredNumber(number)));
  if (next == 0) return names;
  auto take = [&](long position) {
    const std::string key = ChannelListKey(position);
    char name[kPathBufferSize] = {};
    if (store.getString(kChannelListSection, key.c_str(), "", name, sizeof(name), file) == 0 &&
        name[0] != '\0') {
      names.emplace(name, ::strnlen(name, sizeof(name)));
    }
  };
  const long last = next > 0 ? next : INT16_MAX + 1L;
  for (long position = 0; position < last; ++position) take(position);
  if (next < 0) {
    for (long position = INT16_MIN; position < next; ++position) take(position);
  }
  return names;
}

ServiceSync::StoredText ServiceSync::Read(const char* channel, const char* key) const {
  char text[kPathBufferSize] = {};
  StoredText stored;
  stored.result = dependencies_.channelStore.getString(channel, key, "", text, sizeof(text),
                                                       state_.m_channelFile);
  if (stored.read()) stored.text.assign(text, ::strnlen(text, sizeof(text)));
  return stored;
}

}  // namespace rlu
