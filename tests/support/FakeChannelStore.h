// An in-memory channel store: sections of keys, channel attributes and information numbers, with
// the real store's answers (12 for a missing key, "" for an unset attribute or number, a null
// value deletes). It records every write (and the switches of the profile-function mode among
// them), every read key, can fail every call about one channel, and writes a time as "T<time>"
// unless told another text for it. The shared-download question is answered from fields the test
// sets (not shared, no folder, unless told otherwise) and recorded with how it was asked.
//
// With transactions, it behaves as the real store does: what a transaction wrote is undone when
// it ends without commit or its end fails, and one older than the store's limit (on its own
// clock, which every call may move on) answers busy from then on and writes nothing.
#pragma once

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "channelstore/ChannelStore.h"
#include "channelstore/ChannelStoreTransaction.h"

namespace rlu::test {

// A clock that moves only when told.
class FakeTransactionClock final : public TransactionClock {
 public:
  unsigned long long now = 0;
  unsigned long long NowMs() noexcept override { return now; }
};

class FakeChannelStore final : public ChannelStore {
 public:
  // The real store's answer for a transaction that has held the file too long.
  static constexpr int kBusy = 7;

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
  // What every begin answers; the file is not taken unless it is 0. The first begins answer
  // `firstBeginResults` in turn, when there are any.
  int beginResult = 0;
  std::deque<int> firstBeginResults;
  // Transactions begun (the writer lock taken), the clock, how far each call moves it, and the
  // limit after which a transaction has expired.
  int lockTakes = 0;
  FakeTransactionClock clock;
  unsigned long long callCostMs = 0;
  unsigned transactionLimit = kDefaultTransactionLimitMs;
  // Runs at every begin, with the number of transactions begun so far, and at every write.
  std::function<void(int)> onBegin;
  std::function<void(const Write&)> onWrite;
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
    if (const int code = Expired()) return Copy("", buffer, size, code);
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
    if (onWrite) onWrite(writes.back());
    if (const int code = Expired()) return code;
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
    if (const int code = Expired()) return Copy("", buffer, size, code);
    const auto found = info.find(number);
    return Copy(found == info.end() ? "" : found->second.c_str(), buffer, size, 0);
  }
  int setInfo(const char* file, int number, const char* value) override {
    files.push_back(file ? file : "(null)");
    writes.push_back({"(info)", std::to_string(number), std::string(value ? value : "")});
    if (onWrite) onWrite(writes.back());
    if (const int code = Expired()) return code;
    if (setInfoResult != 0) return setInfoResult;
    info[number] = value ? value : "";
    return 0;
  }
  int getChannelAttribute(const char* file, const char* channel, int number, char* buffer,
                          unsigned size) override {
    files.push_back(file ? file : "(null)");
    if (!channel) return Copy("", buffer, size, 4);
    if (const int code = Expired()) return Copy("", buffer, size, code);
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
    if (onWrite) onWrite(writes.back());
    if (const int code = Expired()) return code;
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
    const int answer = firstBeginResults.empty() ? beginResult : firstBeginResults.front();
    if (!firstBeginResults.empty()) firstBeginResults.pop_front();
    if (answer != 0) return answer;
    ++lockTakes;
    if (onBegin) onBegin(lockTakes);
    begunAt_ = clock.now;
    inTransaction_ = true;
    expired_ = false;
    before_ = {sections, attributes, info};
    return 0;
  }
  int endUpdate(const char* file, int commit) override {
    if (!transactions) return kNoTransactions;
    files.push_back(file ? file : "(null)");
    writes.push_back({"(transaction)", commit ? "commit" : "abort", std::nullopt});
    const int answer = Expired() ? kBusy : endResult;
    if (inTransaction_ && (!commit || answer != 0)) Undo();
    inTransaction_ = false;
    expired_ = false;
    return answer;
  }
  unsigned transactionLimitMs() override { return transactionLimit; }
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
  struct Snapshot {
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::map<std::string, std::map<int, std::string>> attributes;
    std::map<int, std::string> info;
  };
  // Moves the clock by one call; inside a transaction past the limit, busy (and from the first
  // such call on, nothing of the transaction is left).
  int Expired() {
    const unsigned long long now = clock.now;
    clock.now += callCostMs;
    if (!inTransaction_) return 0;
    if (!expired_ && now - begunAt_ > transactionLimit) {
      expired_ = true;
      Undo();
    }
    return expired_ ? kBusy : 0;
  }
  void Undo() {
    sections = before_.sections;
    attributes = before_.attributes;
    info = before_.info;
  }
  int FailureFor(const std::string& section) const {
    const auto found = failing.find(section);
    return found == failing.end() ? 0 : found->second;
  }
  bool inTransaction_ = false;
  bool expired_ = false;
  unsigned long long begunAt_ = 0;
  Snapshot before_;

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
