// The service manager on generated installations of 100 and 1,000 channels, each figure beside
// its floor measured in the same run: a steady Initialize, a fresh install, the second start
// after it, the query methods at the first and the last channel, and the handles and memory of
// many create/Initialize/release cycles.
#include <objbase.h>
#include <psapi.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "channelstore/RLUChannelExports.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "com/Variant.h"
#include "servicemanager/CServiceManager.h"
#include "servicemanager/ServiceManagerDependencies.h"
#include "xmldom/MsxmlIds.h"

namespace {

constexpr std::uint32_t kVersion = 20;
constexpr char kAppPath[] = "C:\\Program Files\\Ravenledge\\";

std::string ChannelName(int index) {
  char name[16];
  std::snprintf(name, sizeof(name), "Chan%04d", index);
  return name;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  FILE* out = std::fopen(path.c_str(), "wb");
  const bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (out) std::fclose(out);
  return written;
}

std::string ReadWhole(const std::string& path) {
  std::string text;
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return text;
  char chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof(chunk), in)) > 0) text.append(chunk, got);
  std::fclose(in);
  return text;
}

std::string GuideText(int channels) {
  std::string xml = "<?xml version=\"1.0\"?>\r\n<SERVICEGUIDE VERSION=\"3\">\r\n";
  for (int i = 0; i < channels; ++i) {
    const std::string n = ChannelName(i);
    xml += "  <SERVICE NAME=\"" + n + "\" FREQUENCY=\"" + std::to_string(i % 48) +
           "\" SOURCE=\"http://updates.example/bg/" + n + "\" UPDATEDIR=\"" + n +
           "\\Updates\" TARGET=\"Components\\" + n + "\" SOURCE_FG=\"https://updates.example/fg/" +
           n + "\" UPDATEDIR_FG=\"" + n +
           "\\Foreground\" ACTIVE=\"TRUE\" HIDDEN=\"FALSE\" ENABLEBACKGROUND=\"TRUE\" "
           "ENABLEFOREGROUND=\"FALSE\" DESCRIPTION=\"Update channel " +
           n + "\" HTMLPATH=\"DIR_PATH_CHANNEL\" HTMLDESCRIPTIONFILE=\"info.htm\" DISPLAYNAME=\"" +
           n + " updates\" MESSAGE=\"1\"/>\r\n";
  }
  return xml + "</SERVICEGUIDE>\r\n";
}

// The production channel store, counting the writes made through it.
class CountingStore final : public rlu::ChannelStore {
 public:
  explicit CountingStore(rlu::ChannelStore& store) : store_(store) {}
  long writes = 0;
  void initialize() override { store_.initialize(); }
  void clean() override { store_.clean(); }
  void setUseWindowsProfileFunctions(int use) override {
    store_.setUseWindowsProfileFunctions(use);
  }
  int getString(const char* section, const char* key, const char* defaultValue, char* buffer,
                unsigned size, const char* file) override {
    return store_.getString(section, key, defaultValue, buffer, size, file);
  }
  int writeString(const char* section, const char* key, const char* value,
                  const char* file) override {
    ++writes;
    return store_.writeString(section, key, value, file);
  }
  int getInfo(const char* file, int number, char* buffer, unsigned size) override {
    return store_.getInfo(file, number, buffer, size);
  }
  int setInfo(const char* file, int number, const char* value) override {
    ++writes;
    return store_.setInfo(file, number, value);
  }
  int getChannelAttribute(const char* file, const char* channel, int number, char* buffer,
                          unsigned size) override {
    return store_.getChannelAttribute(file, channel, number, buffer, size);
  }
  int setChannelAttribute(const char* file, const char* channel, int number,
                          const char* value) override {
    ++writes;
    return store_.setChannelAttribute(file, channel, number, value);
  }
  int isDownloadShared(const char* file, const char* channel, char* buffer,
                       unsigned size) override {
    return store_.isDownloadShared(file, channel, buffer, size);
  }
  int beginUpdate(const char* file) override { return store_.beginUpdate(file); }
  int endUpdate(const char* file, int commit) override { return store_.endUpdate(file, commit); }
  void timeToText(char* buffer, long long time) override { store_.timeToText(buffer, time); }
  bool boolString(const char* text) override { return store_.boolString(text); }

 private:
  rlu::ChannelStore& store_;
};

// A product installation of its own: a data folder with the guide, and the registry key of a
// flavor of its own that names it. Removed again at the end.
class Installation {
 public:
  explicit Installation(int channels) : channels_(channels) {
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    const std::string tag =
        std::to_string(::GetCurrentProcessId()) + "n" + std::to_string(channels);
    data_ = std::string(temp) + "rlu-bench-" + tag + "\\";
    flavor_ = "b" + tag;
    ::CreateDirectoryA(data_.c_str(), nullptr);
    ::CreateDirectoryA((data_ + "Components").c_str(), nullptr);
    ::CreateDirectoryA(UpdateFolder().c_str(), nullptr);
    ok_ = WriteWhole(UpdateFolder() + "ServiceGuide.xml", GuideText(channels));
    HKEY key = nullptr;
    ok_ = ok_ && ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, nullptr, 0,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
    if (key) {
      ok_ = ok_ && ::RegSetValueExA(key, "DataPath", 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(data_.c_str()),
                                    static_cast<DWORD>(data_.size() + 1)) == ERROR_SUCCESS;
      ::RegCloseKey(key);
    }
  }
  ~Installation() {
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, KeyPath().c_str());
    ::DeleteFileA(ChannelFile().c_str());
    ::DeleteFileA((ChannelFile() + ".rlu-tmp").c_str());
    ::DeleteFileA((ChannelFile() + ".floor").c_str());
    ::DeleteFileA((ChannelFile() + ".floor.tmp").c_str());
    ::DeleteFileA((UpdateFolder() + "ServiceGuide.xml").c_str());
    ::RemoveDirectoryA(UpdateFolder().c_str());
    ::RemoveDirectoryA((data_ + "Components").c_str());
    ::RemoveDirectoryA(data_.c_str());
  }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  bool ok() const { return ok_; }
  int channels() const { return channels_; }
  std::string UpdateFolder() const { return data_ + "Components\\RLUpdate\\"; }
  std::string ChannelFile() const { return UpdateFolder() + "RLChan.dat"; }
  std::wstring GuidePath() const {
    const std::string guide = UpdateFolder() + "ServiceGuide.xml";
    return std::wstring(guide.begin(), guide.end());
  }
  const std::string& flavor() const { return flavor_; }

 private:
  std::string KeyPath() const {
    return "Software\\Brenik\\Ravenledge\\" + std::to_string(kVersion) + ".0\\" + flavor_;
  }
  int channels_;
  std::string data_;
  std::string flavor_;
  bool ok_ = false;
};

rlu::ComPtr<IServiceManager2> Create(const rlu::ServiceManagerDependencies& dependencies) {
  rlu::ComPtr<IServiceManager2> manager;
  CServiceManager::CreateWithDependencies(dependencies, nullptr, IID_IServiceManager2,
                                          manager.put_void());
  return manager;
}

// One start of the application: create, Initialize, release.
HRESULT Start(const rlu::ServiceManagerDependencies& dependencies, const Installation& product) {
  const rlu::ComPtr<IServiceManager2> manager = Create(dependencies);
  if (!manager) return E_FAIL;
  const rlu::Bstr flavor = rlu::BstrFromAnsi(product.flavor());
  const rlu::Bstr app = rlu::BstrFromAnsi(kAppPath);
  return manager->Initialize(kVersion, flavor.get(), app.get());
}

// The least a steady start must do: load the guide with MSXML, read the channel file whole and
// replace it once atomically.
void FloorOfAStart(const Installation& product) {
  rlu::ComPtr<IXMLDOMDocument> doc;
  if (::CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                         doc.put_void()) == S_OK) {
    doc->put_async(VARIANT_FALSE);
    const rlu::Variant source(product.GuidePath().c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    doc->load(source.value(), &loaded);
  }
  const std::string floorFile = product.ChannelFile() + ".floor";
  const std::string text = ReadWhole(product.ChannelFile());
  const std::string temporary = floorFile + ".tmp";
  HANDLE out = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::FlushFileBuffers(out);
  ::CloseHandle(out);
  ::MoveFileExA(temporary.c_str(), floorFile.c_str(),
                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// One write through Windows' profile functions into `file`, which holds `text`.
double ProfileWriteCost(const std::string& file, const std::string& text) {
  if (!WriteWhole(file, text)) return 0;
  int round = 0;
  const double us = rlu::bench::Measure(
      [&] {
        ::WritePrivateProfileStringA("Chan0000", "Status", (++round & 1) ? "1" : "0", file.c_str());
      },
      5, 100.0);
  ::DeleteFileA(file.c_str());
  return us;
}

std::string Label(const char* what, int channels) {
  return std::string(what) + ", " + std::to_string(channels) + " channels";
}

struct Steady {
  int channels;
  double us;
};

bool RunInstallation(const Installation& product, Steady* steady) {
  if (!product.ok()) {
    std::printf("the installation of %d channels cannot be made\n", product.channels());
    return false;
  }
  const int channels = product.channels();
  const rlu::ServiceManagerDependencies production = rlu::ProductionServiceManagerDependencies();
  const std::string file = product.ChannelFile();

  // A fresh install, counted once through the production store.
  CountingStore counting(production.channelStore);
  rlu::ServiceManagerDependencies countingDependencies = {
      counting,
      {counting, production.services.messageComponent},
      production.messageComponent,
      production.installInfo,
      production.statusNames,
      production.agent,
      production.agentWindow,
      production.clock,
      production.updater,
      production.internetCheck,
      production.hostWindows,
      production.hostProcesses,
      production.fileVersions,
      production.userMessage,
      production.serviceManagerMutex};
  ::DeleteFileA(file.c_str());
  if (FAILED(Start(countingDependencies, product))) {
    std::printf("a fresh install of %d channels fails\n", channels);
    return false;
  }
  const std::string afterFreshInstall = ReadWhole(file);
  const std::string afterSecondStart = (Start(production, product), ReadWhole(file));

  const double fresh = rlu::bench::MeasureEach([&] { ::DeleteFileA(file.c_str()); },
                                               [&] { Start(production, product); });
  const double perWrite = (ProfileWriteCost(file + ".floor", "[Chan0000]\r\nStatus=0\r\n") +
                           ProfileWriteCost(file + ".floor", afterFreshInstall)) /
                          2;
  const std::string floorWhat =
      "WritePrivateProfileStringA x" + std::to_string(counting.writes) + " (est.)";
  rlu::bench::Report(Label("fresh install", channels).c_str(), fresh, floorWhat.c_str(),
                     perWrite * static_cast<double>(counting.writes), "<= 0.02 (50x faster)");

  WriteWhole(file, afterSecondStart);
  const double steadyUs = rlu::bench::Measure([&] { Start(production, product); }, 5, 200.0);
  const double floor = rlu::bench::Measure([&] { FloorOfAStart(product); }, 5, 200.0);
  rlu::bench::Report(Label("steady Initialize", channels).c_str(), steadyUs,
                     "MSXML load + read + atomic write", floor, "<= 3");
  *steady = {channels, steadyUs};

  const double second = rlu::bench::MeasureEach([&] { WriteWhole(file, afterFreshInstall); },
                                                [&] { Start(production, product); });
  rlu::bench::Report(Label("second start after a fresh install", channels).c_str(), second,
                     "steady Initialize", steadyUs, "<= 3");
  WriteWhole(file, afterSecondStart);

  // The query methods, each beside the raw store reads it wraps.
  const rlu::ComPtr<IServiceManager2> manager = Create(production);
  const rlu::Bstr flavor = rlu::BstrFromAnsi(product.flavor());
  const rlu::Bstr app = rlu::BstrFromAnsi(kAppPath);
  if (!manager || FAILED(manager->Initialize(kVersion, flavor.get(), app.get()))) return false;
  for (const int index : {0, channels - 1}) {
    const std::string name = ChannelName(index);
    const rlu::Bstr channel = rlu::BstrFromAnsi(name);
    char listKey[16];
    std::snprintf(listKey, sizeof(listKey), "Chan%03d", index);
    char buffer[260];
    const auto raw = [&](const char* section, const char* key) {
      return rlu::bench::Measure([&] {
        CHANNEL_GetPrivateProfileString(section, key, "", buffer, sizeof(buffer), file.c_str());
      });
    };
    const std::string at =
        std::string(index == 0 ? ", first of " : ", last of ") + std::to_string(channels);
    const double displayName = rlu::bench::Measure([&] {
      rlu::Bstr value;
      manager->get_DisplayName(channel.get(), value.put());
    });
    rlu::bench::Report(("get_DisplayName" + at).c_str(), displayName, "one store read",
                       raw(name.c_str(), "DisplayName"), "<= 2");
    const double alwaysUpdate = rlu::bench::Measure([&] {
      long value = 0;
      manager->get_AlwaysUpdate(channel.get(), &value);
    });
    rlu::bench::Report(("get_AlwaysUpdate" + at).c_str(), alwaysUpdate, "one store read",
                       raw(name.c_str(), "AlwaysUpdate"), "<= 2");
    const double byIndex = rlu::bench::Measure([&] {
      rlu::Bstr value;
      manager->GetChannelNameByIndex(index, value.put());
    });
    rlu::bench::Report(("GetChannelNameByIndex" + at).c_str(), byIndex, "one store read",
                       raw("ChannelList", listKey), "<= 2");
    const double description = rlu::bench::Measure([&] {
      rlu::Bstr value;
      manager->GetHTMLDescriptionFile(channel.get(), value.put());
    });
    rlu::bench::Report(("GetHTMLDescriptionFile" + at).c_str(), description, "one store read",
                       raw(name.c_str(), "HTMLDescriptionURL"), "<= 2");
  }
  return true;
}

// Handles and memory of the process across many starts.
bool RunCycles() {
  const int cycles = rlu::bench::OnceOnly() ? 20 : 10000;
  const Installation product(10);
  if (!product.ok()) return false;
  const rlu::ServiceManagerDependencies production = rlu::ProductionServiceManagerDependencies();
  const auto usage = [](DWORD* handles, SIZE_T* privateBytes) {
    if (!::GetProcessHandleCount(::GetCurrentProcess(), handles) || *handles == 0) {
      // Wine does not count them: every open handle answers GetHandleInformation.
      *handles = 0;
      for (ULONG_PTR value = 4; value < 0x40000; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++*handles;
      }
    }
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(::GetCurrentProcess(),
                           reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    // Wine leaves the private bytes 0; the committed bytes tell the same.
    *privateBytes = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
  };
  // The first starts load MSXML and the store and fill the caches of the process.
  for (int i = 0; i < (rlu::bench::OnceOnly() ? 2 : 100); ++i) Start(production, product);
  DWORD handlesBefore = 0, handlesAfter = 0;
  SIZE_T bytesBefore = 0, bytesAfter = 0;
  usage(&handlesBefore, &bytesBefore);
  for (int i = 0; i < cycles; ++i) Start(production, product);
  usage(&handlesAfter, &bytesAfter);
  std::printf("%-44s handles %lu -> %lu, committed %zu KB -> %zu KB   goal no growth\n",
              (std::to_string(cycles) + " create/Initialize/release cycles").c_str(), handlesBefore,
              handlesAfter, bytesBefore / 1024, bytesAfter / 1024);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  rlu::bench::ParseArguments(argc, argv);
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  bool ok = true;
  {
    std::vector<Steady> steady;
    const std::vector<int> sizes =
        rlu::bench::OnceOnly() ? std::vector<int>{3} : std::vector<int>{100, 1000};
    for (const int channels : sizes) {
      const Installation product(channels);
      Steady result{};
      ok = RunInstallation(product, &result) && ok;
      if (result.channels) steady.push_back(result);
    }
    if (steady.size() == 2) {
      rlu::bench::Report("steady Initialize per channel, 1,000 channels",
                         steady[1].us / steady[1].channels, "the same, 100 channels",
                         steady[0].us / steady[0].channels, "<= 1.3");
    }
    ok = RunCycles() && ok;
  }
  ::CoUninitialize();
  return ok ? 0 : 1;
}
