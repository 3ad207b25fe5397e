// An in-memory channel store: sections of keys, channel attributes and information numbers, with
// the real store's answers (12 for a missing key, "" for an unset attribute or number, a null
// value deletes). It records every write (and the switches of the profile-function mode among
// them), every read key, can fail every call about one channel, and writes a time as "T<time>"
// unless told another text for it. The shared-download question is answered from fields the test
// sets (not shared, no folder, unless told otherwise) and recorded with how it was asked.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "channelstore/ChannelStore.h"

namespace rlu::test {

class FakeChannelStore final : public ChannelStore {
 public:
  struct Write {
    std::string section;  // the channel, for attributes
    std::string key;      // "#<number>" for attributes
    std::optional<std::string> value;
  };
  struct SharedQuery {
    std::string file;
    bool withChannel;
    std::string channel;
    bool withBuffer;
    unsigned size;
  };

  std::map<std::string, std::map<std::string, std::string>> sections;
  std::map<std::string, std::map<int, std::string>> attributes;
  std::map<int, std::string> info;
  std::vector<Write> writes;
  std::vector<std::string> files;  // the file argument of every call
  std::vector<std::string> reads;  // "section/key" of every getString
  // Every call about that channel (or section) answers this code.
  std::map<std::string, int> failing;
  // Reads of that "section/key" answer this code.
  std::map<std::string, int> failingReads;
  // Every write of that "section/key" answers this code and changes nothing.
  std::map<std::string, int> failingWrites;
  std::map<long long, std::string> timeTexts;
  int setInfoResult = 0;  // what every setInfo answers
  // Without `transactions` the store has none; with them, the begin and the end (with its
  // commit) are recorded among the writes as section "(transaction)", and the end answers
  // `endResult`.
  bool transactions = false;
  int endResult = 0;
  int initialized = 0;
  int cleaned = 0;
  // The answer about the download folder as a whole, and the folder written with it.
  int sharedAnswer = 0;
  std::string sharedFolder;
  // Fill the whole buffer with this byte instead, leaving no NUL.
  char fillWithoutNul = 0;
  // Channels whose own download is shared.
  std::set<std::string> sharedChannels;
  std::vector<SharedQuery> queries;
  // Runs inside every shared-download question, while the caller holds its locks.
  std::function<void()> duringQuery;

  std::optional<std::string> Value(const std::string& section, const std::string& key) const {
    const auto found = sections.find(section);
    if (found == sections.end()) return std::nullopt;
    const auto value = found->second.find(key);
    if (value == found->second.end()) return std::nullopt;
    return value->second;
  }
  std::vector<Write> WritesTo(const std::string& section) const {
    std::vector<Write> result;
    for (const Write& write : writes) {
      if (write.section == section) result.push_back(write);
    }
    return result;
  }

  void initialize() override { ++initialized; }
  void clean() override { ++cleaned; }
  void setUseWindowsProfileFunctions(int use) override {
    writes.push_back({"(profile functions)", std::to_string(use), std::nullopt});
  }

  int getString(const char* section, const char* key, const char* defaultValue, char* buffer,
                unsigned size, const char* file) override {
    files.push_back(file ? file : "(null)");
    if (!section || !key) return Copy(defaultValue, buffer, size, 4);
    reads.push_back(std::string(section) + "/" + key);
    if (const int code = FailureFor(section)) return Copy("", buffer, size, code);
    if (const auto found = failingReads.find(reads.back()); found != failingReads.end()) {
      return Copy("", buffer, size, found->second);
    }
    const std::optional<std::string> value = Value(section, key);
    return value ? Copy(value->c_str(), buffer, size, 0) : Copy(defaultValue, buffer, size, 12);
  }
  int writeString(const char* section, const char* key, const char* value,
                  const char* file) override {
    files.push_back(file ? file : "(null)");
    if (!section || !key) return 4;
    writes.push_back({section, key, value ? std::optional<std::string>(value) : std::nullopt});
    if (const int code = FailureFor(section)) return code;
    const auto failedWrite = failingWrites.find(std::string(section) + "/" + key);
    if (failedWrite != failingWrites.end()) return failedWrite->second;
    if (value) {
      sections[section][key] = value;
    } else if (sections.count(section)) {
      sections[section].erase(key);
    }
    return 0;
  }
  int getInfo(const char* file, int number, char* buffer, unsigned size) override {
    files.push_back(file ? file : "(null)");
    const auto found = info.find(number);
    return Copy(found == info.end() ? "" : found->second.c_str(), buffer, size, 0);
  }
  int setInfo(const char* file, int number, const char* value) override {
    files.push_back(file ? file : "(null)");
    writes.push_back({"(info)", std::to_string(number), std::string(value ? value : "")});
    if (setInfoResult != 0) return setInfoResult;
    info[number] = value ? value : "";
    return 0;
  }
  int getChannelAttribute(const char* file, const char* channel, int number, char* buffer,
                          unsigned size) override {
    files.push_back(file ? file : "(null)");
    if (!channel) return Copy("", buffer, size, 4);
    if (const int code = FailureFor(channel)) return Copy("", buffer, size, code);
    const auto found = attributes.find(channel);
    const char* value = "";
    if (found != attributes.end() && found->second.count(number)) {
      value = found->second.at(number).c_str();
    }
    return Copy(value, buffer, size, 0);
  }
  int setChannelAttribute(const char* file, const char* channel, int number,
                          const char* value) override {
    files.push_back(file ? file : "(null)");
    if (!channel) return 4;
    writes.push_back({channel, "#" + std::to_string(number),
                      value ? std::optional<std::string>(value) : std::nullopt});
    if (const int code = FailureFor(channel)) return code;
    if (value) {
      attributes[channel][number] = value;
    } else {
      attributes[channel].erase(number);
    }
    return 0;
  }
  int beginUpdate(const char* file) override {
    if (!transactions) return kNoTransactions;
    files.push_back(file ? file : "(null)");
    writes.push_back({"(transaction)", "begin", std::nullopt});
    return 0;
  }
  int endUpdate(const char* file, int commit) override {
    if (!transactions) return kNoTransactions;
    files.push_back(file ? file : "(null)");
    writes.push_back({"(transaction)", commit ? "commit" : "abort", std::nullopt});
    return endResult;
  }
  int isDownloadShared(const char* file, const char* channel, char* buffer,
                       unsigned size) override {
    queries.push_back({file ? file : "(null)", channel != nullptr, channel ? channel : "",
                       buffer != nullptr, size});
    if (duringQuery) duringQuery();
    if (channel) {
      if (buffer && size) buffer[0] = '\0';
      return sharedChannels.count(channel) ? 1 : 0;
    }
    if (buffer && size) {
      if (fillWithoutNul) {
        std::memset(buffer, fillWithoutNul, size);
      } else {
        std::strncpy(buffer, sharedFolder.c_str(), size - 1);
        buffer[size - 1] = '\0';
      }
    }
    return sharedAnswer;
  }
  void timeToText(char* buffer, long long time) override {
    const auto found = timeTexts.find(time);
    const std::string text = found != timeTexts.end() ? found->second : "T" + std::to_string(time);
    std::snprintf(buffer, kTimeTextSize, "%s", text.c_str());
  }
  bool boolString(const char* text) override {
    return text && (std::strcmp(text, "1") == 0 || _stricmp(text, "true") == 0);
  }

 private:
  int FailureFor(const std::string& section) const {
    const auto found = failing.find(section);
    return found == failing.end() ? 0 : found->second;
  }
  static int Copy(const char* text, char* buffer, unsigned size, int result) {
    if (!buffer || !size) return 4;
    const std::string value = text ? text : "";
    if (value.size() >= size) {
      std::memcpy(buffer, value.data(), size - 1);
      buffer[size - 1] = '\0';
      return result ? result : 3;
    }
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return result;
  }
};

}  // namespace rlu::test
