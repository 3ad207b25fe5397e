// The synchronisation of one channel of the service guide with the channel store: a new channel
// is created in the store and appended to its channel list, a known one gets the guide-owned
// values that changed, and the channel's settings are then read back into its SERVICE element.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "services/ServicesDependencies.h"
#include "services/ServicesState.h"
#include "xmldom/CDOMElement.h"

namespace rlu {

class ServiceSync {
 public:
  // The hosting provider that runs no patch channels of its own.
  static constexpr char kNoHostingProvider[] = "NA";
  // The result of a channel whose guide texts have no exact ANSI form: a failed channel, for
  // which nothing is written, and the pass goes on after it.
  static constexpr int kUnrepresentableChannel = ERROR_NO_UNICODE_TRANSLATION;

  // One object serves one pass: the channel list, once a channel needs it, is read once for all.
  ServiceSync(ServicesState& state, const ServicesDependencies& dependencies,
              std::string hostingProvider);
  ServiceSync(const ServiceSync&) = delete;
  ServiceSync& operator=(const ServiceSync&) = delete;

  // The channel's result: 0, the channel-store result that ended its work, or
  // kUnrepresentableChannel. Up to its first store write a channel changes its element and the
  // carried flag only in ways that running it again repeats, so a pass that reads first may
  // stop it at that write and run it again from the start once it holds the file.
  int Run(CDOMElement& element);

 private:
  struct Guide;
  // A key of the channel read back: the store's result, and the text when that is 0.
  struct StoredText {
    int result = 0;
    std::string text;
    bool read() const noexcept { return result == 0; }
  };

  Guide ReadGuide(CDOMElement& element) const;
  int AddChannel(const Guide& guide);
  int AppendToChannelList(const Guide& guide);
  int WriteNewSettings(CDOMElement& element, const Guide& guide);
  int RefreshSettings(CDOMElement& element, const Guide& guide);
  int ShowSettings(CDOMElement& element, const Guide& guide);
  void ShowHtmlDescription(CDOMElement& element, const Guide& guide);
  void TakeProbeUrls(const Guide& guide);
  // The download base, asked of the path calculator once per pass; null when there is none.
  const char* DownloadBase();
  // The message component's second entry, or null when it has none.
  std::unique_ptr<MessageEntry> SecondMessage() const;
  // A stored boolean key; `unrecorded` (the guide's value) when the store has no such key.
  bool StoredFlag(const char* channel, const char* key, bool unrecorded) const;
  bool IsStoredTrue(const std::string& text) const;
  // Whether the store's channel list names the channel.
  bool IsListed(const Guide& guide);
  std::set<std::string> ReadChannelList() const;
  StoredText Read(const char* channel, const char* key) const;

  ServicesState& state_;
  const ServicesDependencies& dependencies_;
  const std::string hostingProvider_;
  // The names in the store's channel list; read when first asked for, kept up with appends.
  std::optional<std::set<std::string>> listed_;
  bool downloadBaseKnown_ = false;
  bool hasDownloadBase_ = false;
  char downloadBase_[kPathBufferSize] = {};
};

}  // namespace rlu
