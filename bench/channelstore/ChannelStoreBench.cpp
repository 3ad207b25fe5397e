// Cost of one cached read and one write on channel files of 100 and 1,000 channels, each beside
// its floor measured on the same file in the same run: a read through Windows' own profile
// functions, and one atomic replace of the file (temporary file, flush, rename). Then the cost
// of each operation inside a transaction on channel lists of 1,000 to 30,000 entries, beside the
// same operation on 1,000 entries measured in the same run: it must not grow with the list.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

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

// Per-operation costs inside one transaction on a file of `channels` channels.
struct TransactionCosts {
  double append = 0;      // a new key at the end of the channel list
  double lastLookup = 0;  // the channel list's last key
  double firstLookup = 0;
  double channelWrite = 0;  // one key of one channel's section
};

bool MeasureTransaction(int channels, const std::string& folder, TransactionCosts* costs) {
  const std::string file = folder + "rlu-bench-transaction-" +
                           std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(channels) + ".dat";
  std::string text = "[ChannelList]\r\n";
  char line[64];
  for (int c = 0; c < channels; ++c) {
    std::snprintf(line, sizeof(line), "Chan%03d=Channel%05d\r\n", c, c);
    text += line;
  }
  for (int c = 0; c < channels; ++c) {
    std::snprintf(line, sizeof(line), "[Channel%05d]\r\nStatus=0\r\nError=0\r\n", c);
    text += line;
  }
  if (!WriteWhole(file, text) || CHANNEL_BeginUpdate(file.c_str()) != kChannelOk) return false;
  char buffer[260];
  char key[32];
  std::snprintf(key, sizeof(key), "Chan%03d", channels - 1);
  costs->lastLookup = rlu::bench::Measure([&] {
    CHANNEL_GetPrivateProfileString("ChannelList", key, "", buffer, sizeof(buffer), file.c_str());
  });
  costs->firstLookup = rlu::bench::Measure([&] {
    CHANNEL_GetPrivateProfileString("ChannelList", "Chan000", "", buffer, sizeof(buffer),
                                    file.c_str());
  });
  int next = channels;
  bool ok = true;
  costs->append = rlu::bench::Measure([&] {
    std::snprintf(key, sizeof(key), "Chan%03d", next++);
    ok = CHANNEL_WritePrivateProfileString("ChannelList", key, "Added", file.c_str()) ==
             kChannelOk &&
         ok;
  });
  int round = 0;
  std::snprintf(line, sizeof(line), "Channel%05d", channels / 2);
  costs->channelWrite = rlu::bench::Measure([&] {
    CHANNEL_WritePrivateProfileString(line, "Status", (++round & 1) ? "1" : "0", file.c_str());
  });
  // Nothing of it is kept; an end that answers busy means the limit ran out meanwhile.
  ok = CHANNEL_EndUpdate(file.c_str(), 0) == kChannelOk && ok;
  ::DeleteFileA(file.c_str());
  if (!ok) std::printf("the transaction on %d channels failed\n", channels);
  return ok;
}

bool RunTransactions(const std::vector<int>& sizes, const std::string& folder) {
  TransactionCosts floor;
  if (!MeasureTransaction(sizes.front(), folder, &floor)) return false;
  for (const int size : sizes) {
    TransactionCosts costs;
    if (!MeasureTransaction(size, folder, &costs)) return false;
    const std::string at = ", " + std::to_string(size) + " channels";
    const std::string floorWhat = "the same, " + std::to_string(sizes.front()) + " channels";
    rlu::bench::Report(("append to the list" + at).c_str(), costs.append, floorWhat.c_str(),
                       floor.append, "<= 1.5");
    rlu::bench::Report(("read the list's last key" + at).c_str(), costs.lastLookup,
                       "its first key, same list", costs.firstLookup, "<= 1.5");
    rlu::bench::Report(("read the list's last key" + at).c_str(), costs.lastLookup,
                       floorWhat.c_str(), floor.lastLookup, "<= 1.5");
    rlu::bench::Report(("write a channel's key" + at).c_str(), costs.channelWrite,
                       floorWhat.c_str(), floor.channelWrite, "<= 1.5");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  rlu::bench::ParseArguments(argc, argv);
  char folder[MAX_PATH];
  if (!::GetTempPathA(MAX_PATH, folder)) return 1;
  if (rlu::bench::OnceOnly()) return Run(3, folder) && RunTransactions({3, 10}, folder) ? 0 : 1;
  return Run(100, folder) && Run(1000, folder) &&
                 RunTransactions({1000, 3000, 10000, 30000}, folder)
             ? 0
             : 1;
}
