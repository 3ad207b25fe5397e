// Cost of one cached read and one write on channel files of 100 and 1,000 channels, each beside
// its floor measured on the same file in the same run: a read through Windows' own profile
// functions, and one atomic replace of the file (temporary file, flush, rename).
#include <windows.h>

#include <cstdio>
#include <string>

#include "Bench.h"
#include "channelstore/RLUChannelExports.h"

namespace {

const char* const kKeys[] = {
    "Status",      "UDDir",         "Frequency",     "SourceURL",          "SourceURL_FG",
    "UDDir_FG",    "ActiveEnabled", "HiddenEnabled", "BackgroundEnabled",  "ForegroundEnabled",
    "Description", "HotInstall",    "HTMLPath",      "HTMLDescriptionURL", "AlwaysUpdate",
    "DisplayName", "Message",       "LastUpdate",    "LastInstall",        "Error"};

std::string ChannelFileText(int channels) {
  std::string text = "[ChannelList]\r\n";
  char line[64];
  for (int c = 0; c < channels; ++c) {
    std::snprintf(line, sizeof(line), "Chan%03d=Channel%04d\r\n", c, c);
    text += line;
  }
  for (int c = 0; c < channels; ++c) {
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

bool WriteWhole(const std::string& path, const std::string& text) {
  FILE* out = std::fopen(path.c_str(), "wb");
  const bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (out) std::fclose(out);
  return written;
}

// What one write of the store cannot do without: the file's bytes to a temporary file, flushed,
// renamed over the file.
bool AtomicReplace(const std::string& file, const std::string& text) {
  const std::string temporary = file + ".floor-tmp";
  HANDLE out = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size() && ::FlushFileBuffers(out);
  ::CloseHandle(out);
  return ok && ::MoveFileExA(temporary.c_str(), file.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool Run(int channels, const std::string& folder) {
  const std::string file = folder + "rlu-bench-channels-" +
                           std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(channels) + ".dat";
  const std::string floorFile = file + ".floor";
  const std::string text = ChannelFileText(channels);
  if (!WriteWhole(file, text) || !WriteWhole(floorFile, text)) return false;
  std::printf("channel file: %d channels, %zu bytes\n", channels, text.size());

  char buffer[260];
  char section[32];
  std::snprintf(section, sizeof(section), "Channel%04d", channels / 2);
  if (CHANNEL_GetPrivateProfileString(section, "SourceURL", "", buffer, sizeof(buffer),
                                      file.c_str()) != kChannelOk) {
    std::printf("the store cannot read the file\n");
    return false;
  }
  const double cachedRead = rlu::bench::Measure([&] {
    CHANNEL_GetPrivateProfileString(section, "SourceURL", "", buffer, sizeof(buffer), file.c_str());
  });
  const double windowsRead = rlu::bench::Measure([&] {
    ::GetPrivateProfileStringA(section, "SourceURL", "", buffer, sizeof(buffer), floorFile.c_str());
  });
  std::string what = "cached read, " + std::to_string(channels) + " channels";
  rlu::bench::Report(what.c_str(), cachedRead, "GetPrivateProfileStringA", windowsRead,
                     "<= 0.01 (100x faster)");

  // Each write changes the value, so every one really replaces the file.
  int round = 0;
  const double storeWrite = rlu::bench::Measure(
      [&] {
        CHANNEL_WritePrivateProfileString(section, "Status", (++round & 1) ? "1" : "0",
                                          file.c_str());
      },
      5, 200.0);
  const double replace = rlu::bench::Measure([&] { AtomicReplace(floorFile, text); }, 5, 200.0);
  what = "store write, " + std::to_string(channels) + " channels";
  rlu::bench::Report(what.c_str(), storeWrite, "one atomic replace of the file", replace, "<= 2");
  ::DeleteFileA(file.c_str());
  ::DeleteFileA(floorFile.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  rlu::bench::ParseArguments(argc, argv);
  char folder[MAX_PATH];
  if (!::GetTempPathA(MAX_PATH, folder)) return 1;
  if (rlu::bench::OnceOnly()) return Run(3, folder) ? 0 : 1;
  return Run(100, folder) && Run(1000, folder) ? 0 : 1;
}
