// The service manager on generated installations (100 and 1,000 channels, or the sizes listed in
// RLU_BENCH_SIZES, e.g. "100,1000,10000,30000"), each figure beside its floor measured in the same
// run: a fresh install, the second start after it and a steady start, per channel and against
// the size; the query methods at the first and the last channel; 8 and 32 clients starting at
// once (processes of this program); the memory a held manager costs per channel and what stays
// after its release; and the handles and memory of many create/Initialize/release cycles.
// RLU_BENCH_SERIES names a CSV file that receives the per-channel cost of each start kind.
// `--repeat fresh|second|steady CHANNELS ROUNDS` runs one kind of start over and over, for a
// profiler.
#include <objbase.h>
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Bench.h"
#include "channelstore/ForwardingChannelStore.h"
#include "channelstore/RLUChannelExports.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"
#include "com/Handles.h"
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
class CountingStore final : public rlu::ForwardingChannelStore {
 public:
  using ForwardingChannelStore::ForwardingChannelStore;
  long writes = 0;
  int writeString(const char* section, const char* key, const char* value,
                  const char* file) override {
    ++writes;
    return ForwardingChannelStore::writeString(section, key, value, file);
  }
  int setInfo(const char* file, int number, const char* value) override {
    ++writes;
    return ForwardingChannelStore::setInfo(file, number, value);
  }
  int setChannelAttribute(const char* file, const char* channel, int number,
                          const char* value) override {
    ++writes;
    return ForwardingChannelStore::setChannelAttribute(file, channel, number, value);
  }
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
HRESULT StartFlavor(const rlu::ServiceManagerDependencies& dependencies,
                    const std::string& flavor) {
  const rlu::ComPtr<IServiceManager2> manager = Create(dependencies);
  if (!manager) return E_FAIL;
  const rlu::Bstr flavorText = rlu::BstrFromAnsi(flavor);
  const rlu::Bstr app = rlu::BstrFromAnsi(kAppPath);
  return manager->Initialize(kVersion, flavorText.get(), app.get());
}

HRESULT Start(const rlu::ServiceManagerDependencies& dependencies, const Installation& product) {
  return StartFlavor(dependencies, product.flavor());
}

// Large installations take seconds a start: fewer rounds there. Small ones take tens of
// milliseconds, where a moment's load on the machine shows: more rounds, of which the best counts.
int Rounds(int channels) { return channels >= 10000 ? 2 : channels >= 3000 ? 3 : 15; }

void AppendSeries(const char* kind, int channels, double usPerChannel, double floorPerChannel) {
  const char* path = std::getenv("RLU_BENCH_SERIES");
  if (!path || !*path || rlu::bench::OnceOnly()) return;
  if (FILE* out = std::fopen(path, "ab")) {
    std::fprintf(out, "%s,%d,%.3f,%.3f\r\n", kind, channels, usPerChannel, floorPerChannel);
    std::fclose(out);
  }
}

// The product's guide loaded with MSXML; null when it cannot be.
rlu::ComPtr<IXMLDOMDocument> LoadGuide(const Installation& product) {
  rlu::ComPtr<IXMLDOMDocument> doc;
  if (::CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                         doc.put_void()) != S_OK) {
    return doc;
  }
  doc->put_async(VARIANT_FALSE);
  const rlu::Variant source(product.GuidePath().c_str());
  VARIANT_BOOL loaded = VARIANT_FALSE;
  if (doc->load(source.value(), &loaded) != S_OK || !loaded) doc.reset();
  return doc;
}

// The least a steady start must do: load the guide with MSXML, read the channel file whole and
// replace it once atomically.
void FloorOfAStart(const Installation& product) {
  LoadGuide(product);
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

// What one size gives the comparisons across sizes and with the concurrent starts.
struct SizeResult {
  int channels = 0;
  double fresh = 0;
  double second = 0;
  double steady = 0;
  double floor = 0;
};

bool RunInstallation(const Installation& product, SizeResult* size) {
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
      .channelStore = counting,
      .services = {.channelStore = counting,
                   .messageComponent = production.services.messageComponent},
      .messageComponent = production.messageComponent,
      .installInfo = production.installInfo,
      .statusNames = production.statusNames,
      .agent = production.agent,
      .agentWindow = production.agentWindow,
      .clock = production.clock,
      .updater = production.updater,
      .internetCheck = production.internetCheck,
      .hostWindows = production.hostWindows,
      .hostProcesses = production.hostProcesses,
      .fileVersions = production.fileVersions,
      .userMessage = production.userMessage,
      .serviceManagerMutex = production.serviceManagerMutex};
  ::DeleteFileA(file.c_str());
  if (FAILED(Start(countingDependencies, product))) {
    std::printf("a fresh install of %d channels fails\n", channels);
    return false;
  }
  const std::string afterFreshInstall = ReadWhole(file);
  const std::string afterSecondStart = (Start(production, product), ReadWhole(file));

  const int rounds = Rounds(channels);
  const double fresh = rlu::bench::MeasureEach([&] { ::DeleteFileA(file.c_str()); },
                                               [&] { Start(production, product); }, rounds);
  const double perWrite = (ProfileWriteCost(file + ".floor", "[Chan0000]\r\nStatus=0\r\n") +
                           ProfileWriteCost(file + ".floor", afterFreshInstall)) /
                          2;
  const std::string floorWhat =
      "WritePrivateProfileStringA x" + std::to_string(counting.writes) + " (est.)";
  rlu::bench::Report(Label("fresh install vs profile writes", channels).c_str(), fresh,
                     floorWhat.c_str(), perWrite * static_cast<double>(counting.writes),
                     "<= 0.02 (50x faster)");

  WriteWhole(file, afterSecondStart);
  const double steadyUs =
      rlu::bench::MeasureEach([] {}, [&] { Start(production, product); }, rounds);
  const double floor = rlu::bench::MeasureEach([] {}, [&] { FloorOfAStart(product); }, rounds);
  const char* startFloor = "MSXML load + read + atomic write";
  rlu::bench::Report(Label("steady Initialize", channels).c_str(), steadyUs, startFloor, floor,
                     "<= 3");

  const double second = rlu::bench::MeasureEach([&] { WriteWhole(file, afterFreshInstall); },
                                                [&] { Start(production, product); }, rounds);
  rlu::bench::Report(Label("second start after a fresh install", channels).c_str(), second,
                     startFloor, floor, "<= 3");
  rlu::bench::Report(Label("fresh install", channels).c_str(), fresh, startFloor, floor, "<= 3");
  WriteWhole(file, afterSecondStart);
  *size = {channels, fresh, second, steadyUs, floor};
  const double n = channels;
  AppendSeries("fresh install", channels, fresh / n, floor / n);
  AppendSeries("second start", channels, second / n, floor / n);
  AppendSeries("steady start", channels, steadyUs / n, floor / n);

  // The query methods, each beside the raw store reads it wraps.
  const rlu::ComPtr<IServiceManager2> manager = Create(production);
  const rlu::Bstr flavor = rlu::BstrFromAnsi(product.flavor());
  const rlu::Bstr app = rlu::BstrFromAnsi(kAppPath);
  if (!manager || FAILED(manager->Initialize(kVersion, flavor.get(), app.get()))) return false;
  // GetHTMLDescriptionFile reads an attribute of the channel's element of the guide, not the store.
  const rlu::ComPtr<IXMLDOMDocument> guide = LoadGuide(product);
  const rlu::Bstr descriptionAttribute(L"HTMLDESCRIPTIONFILE");
  double byIndexAt[2] = {};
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
    byIndexAt[index == 0 ? 0 : 1] = byIndex;
    const double description = rlu::bench::Measure([&] {
      rlu::Bstr value;
      manager->GetHTMLDescriptionFile(channel.get(), value.put());
    });
    rlu::ComPtr<IXMLDOMNode> node;
    rlu::ComPtr<IXMLDOMElement> element;
    const std::wstring path =
        L"/SERVICEGUIDE/SERVICE[@NAME='" + std::wstring(name.begin(), name.end()) + L"']";
    const rlu::Bstr query(path.c_str());
    if (!guide || guide->selectSingleNode(query.get(), node.put()) != S_OK ||
        FAILED(node.as(IID_IXMLDOMElement, element.put_void()))) {
      std::printf("the guide's element of %s cannot be found\n", name.c_str());
      return false;
    }
    const double attribute = rlu::bench::Measure([&] {
      rlu::Variant value;
      element->getAttribute(descriptionAttribute.get(), value.put());
    });
    rlu::bench::Report(("GetHTMLDescriptionFile" + at).c_str(), description,
                       "one MSXML getAttribute", attribute, "<= 2");
  }
  rlu::bench::Report(Label("GetChannelNameByIndex, last", channels).c_str(), byIndexAt[1],
                     "the same, first", byIndexAt[0], "<= 1.5");
  return true;
}

// --- Other processes of this program: clients starting at once, and memory on its own ---------

// A child started with `arguments`, its standard output read through a pipe.
struct Child {
  rlu::UniqueHandle process;
  rlu::UniqueHandle output;
};

Child StartChild(const std::string& arguments) {
  Child child;
  char program[MAX_PATH];
  if (!::GetModuleFileNameA(nullptr, program, MAX_PATH)) return child;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  rlu::UniqueHandle write;
  if (!::CreatePipe(child.output.put(), write.put(), &inherit, 1 << 16)) return child;
  ::SetHandleInformation(child.output.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write.get();
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = nullptr;
  std::string line = "\"" + std::string(program) + "\" " + arguments;
  PROCESS_INFORMATION started = {};
  if (::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &started)) {
    ::CloseHandle(started.hThread);
    child.process.reset(started.hProcess);
  }
  return child;
}

// What the child printed, once it has ended (at most `deadlineMs` from now); empty otherwise.
std::string ChildOutput(Child& child, DWORD deadlineMs) {
  std::string text;
  if (!child.process || ::WaitForSingleObject(child.process.get(), deadlineMs) != WAIT_OBJECT_0) {
    if (child.process) ::TerminateProcess(child.process.get(), 1);
    return text;
  }
  char chunk[4096];
  DWORD got = 0;
  DWORD available = 0;
  while (::PeekNamedPipe(child.output.get(), nullptr, 0, nullptr, &available, nullptr) &&
         available > 0 && ::ReadFile(child.output.get(), chunk, sizeof(chunk), &got, nullptr) &&
         got > 0) {
    text.append(chunk, got);
  }
  return text;
}

// Child: one start of `flavor` when the parent says go; prints its time in us and its result.
int RunClient(const std::string& flavor, const std::string& ready, const std::string& go) {
  const rlu::UniqueHandle readySemaphore(
      ::OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, ready.c_str()));
  const rlu::UniqueHandle goEvent(::OpenEventA(SYNCHRONIZE, FALSE, go.c_str()));
  if (!readySemaphore || !goEvent) return 2;
  const rlu::ServiceManagerDependencies production = rlu::ProductionServiceManagerDependencies();
  ::ReleaseSemaphore(readySemaphore.get(), 1, nullptr);
  if (::WaitForSingleObject(goEvent.get(), 120000) != WAIT_OBJECT_0) return 3;
  const auto begun = std::chrono::steady_clock::now();
  const HRESULT started = StartFlavor(production, flavor);
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begun).count();
  std::printf("%.0f %08lx\n", us, static_cast<unsigned long>(started));
  return 0;
}

struct ClientRun {
  double slowest = 0;
  double median = 0;
  int failed = 0;
};

// `clients` processes start `product` at once; each has loaded what it needs before the go.
ClientRun StartAtOnce(const Installation& product, int clients) {
  ClientRun run;
  const std::string tag = std::to_string(::GetCurrentProcessId()) + "_" + product.flavor() + "_" +
                          std::to_string(clients);
  const std::string readyName = "Local\\RluBenchReady_" + tag;
  const std::string goName = "Local\\RluBenchGo_" + tag;
  const rlu::UniqueHandle ready(::CreateSemaphoreA(nullptr, 0, clients, readyName.c_str()));
  const rlu::UniqueHandle go(::CreateEventA(nullptr, TRUE, FALSE, goName.c_str()));
  std::vector<Child> children;
  for (int i = 0; i < clients; ++i) {
    children.push_back(StartChild("--client " + product.flavor() + " " + readyName + " " + goName));
  }
  int readyCount = 0;
  while (readyCount < clients && ::WaitForSingleObject(ready.get(), 60000) == WAIT_OBJECT_0) {
    ++readyCount;
  }
  ::SetEvent(go.get());
  std::vector<double> times;
  for (Child& child : children) {
    const std::string output = ChildOutput(child, 600000);
    double us = 0;
    unsigned long result = 0;
    if (std::sscanf(output.c_str(), "%lf %lx", &us, &result) != 2 || FAILED(result)) ++run.failed;
    times.push_back(us);
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) {
    run.slowest = times.back();
    run.median = times[times.size() / 2];
  }
  return run;
}

// The processors this machine gives its processes.
int Processors() {
  const DWORD active = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (active > 0) return static_cast<int>(active);
  SYSTEM_INFO system = {};
  ::GetSystemInfo(&system);
  return system.dwNumberOfProcessors > 0 ? static_cast<int>(system.dwNumberOfProcessors) : 1;
}

void RunConcurrentStarts(const Installation& product) {
  const int channels = product.channels();
  const int processors = Processors();
  std::printf("clients starting at once, %d channels, on %d processors\n", channels, processors);
  const std::string file = product.ChannelFile();
  const auto complete = [&] {
    ::DeleteFileA(file.c_str());
    const rlu::ServiceManagerDependencies production = rlu::ProductionServiceManagerDependencies();
    Start(production, product);
    Start(production, product);
  };
  complete();
  const double loneSteady = StartAtOnce(product, 1).slowest;
  ::DeleteFileA(file.c_str());
  const double loneFresh = StartAtOnce(product, 1).slowest;
  // The second start's writes are the rest of what must queue behind the first.
  const double loneSecond = StartAtOnce(product, 1).slowest;
  const std::vector<int> counts =
      rlu::bench::OnceOnly() ? std::vector<int>{2} : std::vector<int>{8, 32};
  for (const int clients : counts) {
    complete();
    const ClientRun steady = StartAtOnce(product, clients);
    const std::string at = std::to_string(clients) + " steady starts at once, " +
                           std::to_string(channels) + " channels, slowest";
    // Steady starts are bound by the processor: more clients than processors share them, so a
    // lone start's time is scaled by a client's share, max(1, clients / processors).
    const bool shared = clients > processors;
    const double share = shared ? static_cast<double>(clients) / processors : 1.0;
    const std::string shareWhat = shared ? " x " + std::to_string(clients) + " clients / " +
                                               std::to_string(processors) + " processors"
                                         : "";
    rlu::bench::Report(at.c_str(), steady.slowest, ("a lone steady start" + shareWhat).c_str(),
                       loneSteady * share, "<= 2");
    ::DeleteFileA(file.c_str());
    const ClientRun fresh = StartAtOnce(product, clients);
    const std::string freshAt = std::to_string(clients) + " fresh starts at once, " +
                                std::to_string(channels) + " channels, slowest";
    // The writers' passes queue behind the lock and do not compete for processors; the readers do.
    const std::string freshShare =
        shared ? " x " + std::to_string(clients) + "/" + std::to_string(processors) : "";
    rlu::bench::Report(freshAt.c_str(), fresh.slowest,
                       ("2x lone steady" + freshShare + " + lone fresh + lone second").c_str(),
                       2 * loneSteady * share + loneFresh + loneSecond, "<= 1");
    if (steady.failed || fresh.failed) {
      std::printf("%d of %d steady and %d of %d fresh starts failed   MISSED\n", steady.failed,
                  clients, fresh.failed, clients);
      rlu::bench::Misses().push_back(std::to_string(steady.failed + fresh.failed) + " of " +
                                     std::to_string(2 * clients) + " concurrent starts failed, " +
                                     std::to_string(channels) + " channels");
    }
  }
  complete();
}

// Bytes in use on the process's heaps, or, where the heaps cannot be walked, its committed bytes.
double BytesInUse() {
  HANDLE heaps[64];
  const DWORD count = ::GetProcessHeaps(64, heaps);
  double busy = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    PROCESS_HEAP_ENTRY entry = {};
    if (!::HeapLock(heaps[i])) continue;
    while (::HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
    }
    ::HeapUnlock(heaps[i]);
  }
  if (busy > 0) return busy;
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  ::GetProcessMemoryInfo(::GetCurrentProcess(),
                         reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
  return static_cast<double>(counters.PrivateUsage ? counters.PrivateUsage
                                                   : counters.PagefileUsage);
}

// Child: what holding `flavor`'s manager (or only its guide's document) costs, after a warm-up
// start of `warmFlavor` that loads MSXML and the store; prints held and left bytes.
int RunMemory(const std::string& what, const std::string& flavor, const std::string& warmFlavor,
              const std::string& guide) {
  const rlu::ServiceManagerDependencies production = rlu::ProductionServiceManagerDependencies();
  StartFlavor(production, warmFlavor);
  const double before = BytesInUse();
  double held = 0;
  if (what == "manager") {
    rlu::ComPtr<IServiceManager2> manager = Create(production);
    const rlu::Bstr flavorText = rlu::BstrFromAnsi(flavor);
    const rlu::Bstr app = rlu::BstrFromAnsi(kAppPath);
    if (!manager || FAILED(manager->Initialize(kVersion, flavorText.get(), app.get()))) return 2;
    held = BytesInUse() - before;
    manager.reset();
  } else if (what == "store") {
    // One read through the store: what it keeps of the file, its text and parse.
    const std::string file = guide.substr(0, guide.find_last_of('\\') + 1) + "RLChan.dat";
    char value[260];
    production.channelStore.initialize();
    production.channelStore.getString("ChannelList", "Chan000", "", value, sizeof(value),
                                      file.c_str());
    held = BytesInUse() - before;
    production.channelStore.clean();
  } else {
    rlu::ComPtr<IXMLDOMDocument> doc;
    if (::CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                           doc.put_void()) != S_OK) {
      return 2;
    }
    doc->put_async(VARIANT_FALSE);
    const std::wstring path(guide.begin(), guide.end());
    const rlu::Variant source(path.c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (doc->load(source.value(), &loaded) != S_OK || !loaded) return 2;
    held = BytesInUse() - before;
    doc.reset();
  }
  const double left = BytesInUse() - before;
  std::printf("%.0f %.0f\n", held, left);
  return 0;
}

void RunMemoryFigures(const Installation& product, const Installation& warm) {
  const auto measure = [&](const char* what, double* held, double* left) {
    const std::string guide = product.UpdateFolder() + "ServiceGuide.xml";
    Child child = StartChild(std::string("--memory ") + what + " " + product.flavor() + " " +
                             warm.flavor() + " \"" + guide + "\"");
    const std::string output = ChildOutput(child, 600000);
    return std::sscanf(output.c_str(), "%lf %lf", held, left) == 2;
  };
  double documentHeld = 0, documentLeft = 0, managerHeld = 0, managerLeft = 0, storeHeld = 0,
         storeLeft = 0;
  if (!measure("document", &documentHeld, &documentLeft) ||
      !measure("manager", &managerHeld, &managerLeft) ||
      !measure("store", &storeHeld, &storeLeft)) {
    std::printf("the memory of %d channels cannot be measured   MISSED\n", product.channels());
    rlu::bench::Misses().push_back("memory not measured, " + std::to_string(product.channels()) +
                                   " channels");
    return;
  }
  const double n = product.channels();
  rlu::bench::ReportIn("B", Label("memory per channel, manager held", product.channels()).c_str(),
                       managerHeld / n, "the guide's MSXML document", documentHeld / n, "<= 2");
  // After the release the store may keep the text and parse of the files it let go, up to its
  // cap of 1 MiB of text; what that much text costs with its parse is scaled from this file.
  WIN32_FILE_ATTRIBUTE_DATA channelFile = {};
  const double fileBytes =
      ::GetFileAttributesExA(product.ChannelFile().c_str(), GetFileExInfoStandard, &channelFile)
          ? static_cast<double>(channelFile.nFileSizeLow) +
                static_cast<double>(channelFile.nFileSizeHigh) * 4294967296.0
          : 0;
  const double perTextByte = fileBytes > 0 ? storeHeld / fileBytes : 0;
  std::printf(
      "the store's copy of the channel file, %d channels: %.0f B for %.0f B of text, "
      "%.2f B per byte\n",
      product.channels(), storeHeld, fileBytes, perTextByte);
  char capWhat[64];
  std::snprintf(capWhat, sizeof(capWhat), "the store's cap, 1 MiB of text x %.2f", perTextByte);
  rlu::bench::ReportIn("B", Label("memory after the manager's release", product.channels()).c_str(),
                       managerLeft, capWhat, 1048576.0 * perTextByte, "<= 1");
  // Of what a held manager costs, the store's copy of the channel file, beside the document.
  rlu::bench::ReportIn("B",
                       Label("memory per channel, the store's copy", product.channels()).c_str(),
                       storeHeld / n, "the guide's MSXML document", documentHeld / n, "");
  rlu::bench::ReportIn(
      "B", Label("memory per channel, the store's copy after clean", product.channels()).c_str(),
      storeLeft / n, "the guide's MSXML document", documentHeld / n, "");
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

// `--repeat KIND CHANNELS ROUNDS`: one kind of start (fresh, second or steady) over and over on
// an installation of its own, each printed with its wall time, for a profiler to watch.
int RunRepeated(const std::string& kind, int channels, int rounds) {
  if ((kind != "fresh" && kind != "second" && kind != "steady") || channels <= 0) return 2;
  const Installation product(channels);
  if (!product.ok()) return 2;
  const rlu::ServiceManagerDependencies production = rlu::ProductionServiceManagerDependencies();
  const std::string file = product.ChannelFile();
  ::DeleteFileA(file.c_str());
  Start(production, product);
  const std::string afterFreshInstall = ReadWhole(file);
  Start(production, product);
  for (int round = 0; round < rounds; ++round) {
    if (kind == "fresh") ::DeleteFileA(file.c_str());
    if (kind == "second") WriteWhole(file, afterFreshInstall);
    const auto begun = std::chrono::steady_clock::now();
    const HRESULT started = Start(production, product);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    std::printf("%s start, %d channels: %.1f ms, %08lx\n", kind.c_str(), channels, ms,
                static_cast<unsigned long>(started));
  }
  return 0;
}

}  // namespace

// The sizes to run: RLU_BENCH_SIZES ("100,1000,10000") or 100 and 1,000.
std::vector<int> Sizes() {
  if (rlu::bench::OnceOnly()) return {3};
  std::vector<int> sizes;
  const char* listed = std::getenv("RLU_BENCH_SIZES");
  for (const char* at = listed ? listed : ""; *at;) {
    char* end = nullptr;
    const long size = std::strtol(at, &end, 10);
    if (end == at) break;
    if (size > 0 && size <= 32767) sizes.push_back(static_cast<int>(size));
    at = *end == ',' ? end + 1 : end;
  }
  if (sizes.empty()) sizes = {100, 1000};
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

int main(int argc, char** argv) {
  const rlu::ComApartment apartment;
  if (FAILED(apartment.result())) return 1;
  int childResult = -1;
  if (argc == 5 && std::strcmp(argv[1], "--client") == 0) {
    childResult = RunClient(argv[2], argv[3], argv[4]);
  } else if (argc == 6 && std::strcmp(argv[1], "--memory") == 0) {
    childResult = RunMemory(argv[2], argv[3], argv[4], argv[5]);
  } else if (argc == 5 && std::strcmp(argv[1], "--repeat") == 0) {
    childResult = RunRepeated(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (childResult >= 0) return childResult;
  rlu::bench::ParseArguments(argc, argv);
  bool ok = true;
  {
    std::vector<SizeResult> results;
    const Installation warm(3);
    for (const int channels : Sizes()) {
      const Installation product(channels);
      SizeResult result;
      ok = RunInstallation(product, &result) && ok;
      if (!result.channels) continue;
      results.push_back(result);
      RunMemoryFigures(product, warm);
      if (channels == 1000 || channels == 10000 || rlu::bench::OnceOnly()) {
        RunConcurrentStarts(product);
      }
    }
    // Per channel, the largest size against 1,000 channels (or the smallest run).
    const auto base = std::find_if(results.begin(), results.end(),
                                   [](const SizeResult& r) { return r.channels == 1000; });
    const SizeResult* from = base != results.end() ? &*base
                             : results.empty()     ? nullptr
                                                   : &results.front();
    if (from && results.back().channels > from->channels) {
      const SizeResult& to = results.back();
      // Every start loads the guide with MSXML, whose cost per channel grows with the guide
      // (Wine's MSXML, which this code cannot change): the comparison allows for the growth of
      // the floor, which is that load, measured in the same run, and never for less than none.
      const double floorGrowth = (to.floor / to.channels) / (from->floor / from->channels);
      std::printf("the floor per channel, %d against %d channels: %.3fx\n", to.channels,
                  from->channels, floorGrowth);
      const double allowed = std::max(1.0, floorGrowth);
      char growth[32];
      std::snprintf(growth, sizeof(growth), " x %.2f", allowed);
      const auto perChannel = [&](const char* kind, double large, double small) {
        const std::string what =
            std::string(kind) + " per channel, " + std::to_string(to.channels) + " channels";
        const std::string floorWhat = "the same, " + std::to_string(from->channels) + " channels" +
                                      growth + " (the floor's growth)";
        rlu::bench::Report(what.c_str(), large / to.channels, floorWhat.c_str(),
                           allowed * small / from->channels, "<= 1.3");
      };
      perChannel("fresh install", to.fresh, from->fresh);
      perChannel("second start", to.second, from->second);
      perChannel("steady Initialize", to.steady, from->steady);
    }
    ok = RunCycles() && ok;
  }
  rlu::bench::ReportMisses("bench_servicemanager");
  return ok ? 0 : 1;
}
