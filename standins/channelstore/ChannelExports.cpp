// The CHANNEL_* functions of RLUChannel.dll: argument checks, then one read or one update of
// the channel file. Nothing escapes them; every failure is a result.
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "ChannelArguments.h"
#include "ChannelFileRegistry.h"
#include "ChannelText.h"
#include "ReservedSections.h"
#include "channelstore/RLUChannelExports.h"

namespace rlu::channel {
namespace {

std::atomic<int> g_initializeCount{0};
std::atomic<bool> g_useProfileFunctions{false};

template <typename Body>
int Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    // bad_alloc, or a system_error from a std::mutex: nothing was written either way.
    return kChannelInternalError;
  }
}

int CopyOut(std::string_view text, char* buffer, unsigned size) {
  if (text.size() < size) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return kChannelOk;
  }
  std::memcpy(buffer, text.data(), size - 1);
  buffer[size - 1] = '\0';
  return kChannelBufferTooSmall;
}

// Reads one key. A missing one gives `missingResult` with the default; a missing or unreadable
// file gives kChannelFileError with the default.
int ReadKey(const char* file, std::string_view section, std::string_view key,
            const char* defaultValue, char* buffer, unsigned size, int missingResult) {
  const std::string_view fallback = defaultValue ? defaultValue : "";
  std::shared_ptr<const IniDocument> document;
  const int result =
      WithChannelFile(file, [&](ChannelFile& channelFile) { return channelFile.read(&document); });
  if (result != kChannelOk) {
    // A refused path copies nothing, as before any file is touched.
    if (result != kChannelInvalidArgument && result != kChannelTooLong) {
      CopyOut(fallback, buffer, size);
    }
    return result;
  }
  if (const std::optional<std::string_view> value = document->find(section, key)) {
    return CopyOut(*value, buffer, size);
  }
  const int copied = CopyOut(fallback, buffer, size);
  return missingResult == kChannelOk ? copied : missingResult;
}

int WriteKey(const char* file, std::string_view section, std::string_view key, const char* value) {
  // One reference captured, so the change fits in the function object without an allocation.
  const struct {
    std::string_view section;
    std::string_view key;
    const char* value;
  } write{section, key, value};
  return WithChannelFile(file, [&write](ChannelFile& channelFile) {
    if (g_useProfileFunctions.load()) {
      return channelFile.updateWithProfileFunctions(std::string(write.section),
                                                    std::string(write.key), write.value);
    }
    return channelFile.update([&write](IniDocument& document) {
      return write.value ? document.set(write.section, write.key, write.value)
                         : document.remove(write.section, write.key);
    });
  });
}

// Clears the caller's buffer first, so that no refusal leaves old text in it.
int CheckReadBuffer(char* buffer, unsigned size) {
  const int checked = CheckBuffer(buffer, size);
  if (checked == kChannelOk) buffer[0] = '\0';
  return checked;
}

}  // namespace
}  // namespace rlu::channel

using namespace rlu::channel;

void CHANNEL_Initialize(void) { ++g_initializeCount; }

void CHANNEL_Clean(void) {
  // A clean-up without its start-up is ignored rather than taking one from another caller.
  int count = g_initializeCount.load();
  while (count > 0 && !g_initializeCount.compare_exchange_weak(count, count - 1)) {
  }
  if (count == 1) ChannelFileRegistry::Clear();
}

void SetUseWindowsProfileFunctions(int use) { g_useProfileFunctions = use != 0; }

int CHANNEL_GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                    char* buffer, unsigned int size, const char* file) {
  return Guarded([&] {
    int checked = CheckReadBuffer(buffer, size);
    if (checked == kChannelOk) checked = CheckSection(section);
    if (checked == kChannelOk) checked = CheckKey(key);
    if (checked != kChannelOk) return checked;
    return ReadKey(file, section, key, defaultValue, buffer, size, kChannelNotFound);
  });
}

int CHANNEL_WritePrivateProfileString(const char* section, const char* key, const char* value,
                                      const char* file) {
  return Guarded([&] {
    int checked = CheckSection(section);
    if (checked == kChannelOk) checked = CheckKey(key);
    if (checked == kChannelOk) checked = CheckValue(value);
    if (checked != kChannelOk) return checked;
    return WriteKey(file, section, key, value);
  });
}

int CHANNEL_GetInfo(const char* file, int number, char* buffer, unsigned int size) {
  return Guarded([&] {
    const int checked = CheckReadBuffer(buffer, size);
    if (checked != kChannelOk) return checked;
    return ReadKey(file, kInfoSection, NumberKey(number), "", buffer, size, kChannelOk);
  });
}

int CHANNEL_SetInfo(const char* file, int number, const char* value) {
  return Guarded([&] {
    const int checked = CheckValue(value);
    if (checked != kChannelOk) return checked;
    return WriteKey(file, kInfoSection, NumberKey(number), value);
  });
}

int CHANNEL_GetChannelAttribute(const char* file, const char* channel, int number, char* buffer,
                                unsigned int size) {
  return Guarded([&] {
    int checked = CheckReadBuffer(buffer, size);
    if (checked == kChannelOk) checked = CheckChannel(channel);
    if (checked != kChannelOk) return checked;
    return ReadKey(file, AttributeSection(channel), NumberKey(number), "", buffer, size,
                   kChannelOk);
  });
}

int CHANNEL_SetChannelAttribute(const char* file, const char* channel, int number,
                                const char* value) {
  return Guarded([&] {
    int checked = CheckChannel(channel);
    if (checked == kChannelOk) checked = CheckValue(value);
    if (checked != kChannelOk) return checked;
    return WriteKey(file, AttributeSection(channel), NumberKey(number), value);
  });
}

int CHANNEL_IsDownloadShared(const char* file, const char* /*channel*/, char* buffer,
                             unsigned int size) {
  // The shared folder belongs to the channel file as a whole, so the channel does not matter.
  const bool wantsFolder = buffer && size;
  if (wantsFolder) buffer[0] = '\0';
  const int shared = Guarded([&] {
    char flag[8];
    if (ReadKey(file, "ChannelInfo", "DownloadDirectoryShared", "", flag, sizeof(flag),
                kChannelNotFound) != kChannelOk ||
        std::strcmp(flag, "1") != 0) {
      return 0;
    }
    std::string folder(RLUCHANNEL_MAX_VALUE_LENGTH + 1, '\0');
    if (ReadKey(file, "ChannelInfo", "DownloadDirectory", "", folder.data(),
                static_cast<unsigned>(folder.size()), kChannelNotFound) != kChannelOk ||
        folder[0] == '\0') {
      return 0;
    }
    // A folder cut to fit the caller's buffer would name another folder: not shared then.
    if (wantsFolder && CopyOut(folder.c_str(), buffer, size) != kChannelOk) {
      buffer[0] = '\0';
      return 0;
    }
    return 1;
  });
  return shared == 1 ? 1 : 0;
}

int CHANNEL_BeginUpdate(const char* file) {
  return Guarded([&] {
    return WithChannelFile(file, [](ChannelFile& channelFile) { return channelFile.begin(); });
  });
}

int CHANNEL_EndUpdate(const char* file, int commit) {
  return Guarded([&] {
    return WithChannelFile(file,
                           [&](ChannelFile& channelFile) { return channelFile.end(commit != 0); });
  });
}

void CHANNEL_Time_t_ToINIStr(char* buffer, long long time) { FormatTime(buffer, time); }

int CHANNEL_Bool_String(const char* text) { return ReadBool(text) ? 1 : 0; }
