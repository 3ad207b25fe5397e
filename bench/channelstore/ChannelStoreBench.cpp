// Cost of one cached read and one write on a channel file of 1,000 channels, each beside the
// same operation through Windows' own profile functions on the same file in the same run.
#include <windows.h>

#include <cstdio>
#include <string>

#include "Bench.h"
#include "channelstore/RLUChannelExports.h"

namespace {

constexpr int kChannels = 1000;
const char* const kKeys[] = {
    "Status",      "UDDir",         "Frequency",     "SourceURL",          "SourceURL_FG",
    "UDDir_FG",    "ActiveEnabled", "HiddenEnabled", "BackgroundEnabled",  "ForegroundEnabled",
    "Description", "HotInstall",    "HTMLPath",      "HTMLDescriptionURL", "AlwaysUpdate",
    "DisplayName", "Message",       "LastUpdate",    "LastInstall",        "Error"};

std::string ChannelFileText() {
  std::string text = "[ChannelList]\r\n";
  char line[64];
  for (int c = 0; c < kChannels; ++c) {
    std::snprintf(line, sizeof(line), "Chan%03d=Channel%04d\r\n", c, c);
    text += line;
  }
  for (int c = 0; c < kChannels; ++c) {
    std::snprintf(line, sizeof(line), "[Channel%04d]\r\n", c);
    text += line;
    for (const char* key : kKeys) {
      text += key;
      text += "=value of ";
      text += key;
      text += "\r\n";
    }
  }
  return text;
}

}  // namespace

int main() {
  char folder[MAX_PATH];
  if (!::GetTempPathA(MAX_PATH, folder)) return 1;
  const std::string file = std::string(folder) + "rlu-bench-channels-" +
                           std::to_string(::GetCurrentProcessId()) + ".dat";
  const std::string text = ChannelFileText();
  {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size()) return 1;
    std::fclose(out);
  }
  std::printf("channel file: %d channels, %zu bytes\n", kChannels, text.size());

  char buffer[260];
  const char* section = "Channel0500";
  if (CHANNEL_GetPrivateProfileString(section, "SourceURL", "", buffer, sizeof(buffer),
                                      file.c_str()) != kChannelOk) {
    std::printf("the store cannot read the file\n");
    return 1;
  }
  const double cachedRead = rlu::bench::Measure([&] {
    CHANNEL_GetPrivateProfileString(section, "SourceURL", "", buffer, sizeof(buffer), file.c_str());
  });
  const double windowsRead = rlu::bench::Measure([&] {
    ::GetPrivateProfileStringA(section, "SourceURL", "", buffer, sizeof(buffer), file.c_str());
  });
  rlu::bench::Report("CHANNEL_GetPrivateProfileString", cachedRead, "GetPrivateProfileStringA",
                     windowsRead);

  // Each write changes the value, so every one really rewrites the file.
  int round = 0;
  const double storeWrite = rlu::bench::Measure(
      [&] {
        CHANNEL_WritePrivateProfileString(section, "Status", (++round & 1) ? "1" : "0",
                                          file.c_str());
      },
      3, 200.0);
  const double windowsWrite = rlu::bench::Measure(
      [&] {
        ::WritePrivateProfileStringA(section, "Status", (++round & 1) ? "1" : "0", file.c_str());
      },
      3, 200.0);
  rlu::bench::Report("CHANNEL_WritePrivateProfileString", storeWrite, "WritePrivateProfileStringA",
                     windowsWrite);
  ::DeleteFileA(file.c_str());
  return 0;
}
