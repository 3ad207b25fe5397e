#include "services/ServiceGuideLoader.h"

#include <cstring>
#include <memory>
#include <string>

#include "com/AnsiText.h"
#include "services/ServiceAttributes.h"
#include "services/ServiceSync.h"
#include "services/SyncPass.h"

namespace rlu {
namespace {

// What WriteIfChanged reads to compare; a longer stored value reads as failed and is written anew.
constexpr unsigned kCompareBufferSize = 4000;

// Set on machines of a hosting provider, which runs the patch channels on its own schedule.
constexpr char kHostingProviderVariable[] = "HOSTING_PROVIDER_NAME";

std::string HostingProvider() {
  std::string value;
  DWORD size = ::GetEnvironmentVariableA(kHostingProviderVariable, nullptr, 0);
  // The value may change between the two calls; a few rounds settle it.
  for (int attempt = 0; attempt < 4 && size != 0; ++attempt) {
    value.assign(size, '\0');
    const DWORD copied = ::GetEnvironmentVariableA(kHostingProviderVariable, value.data(), size);
    if (copied < size) {
      value.resize(copied);
      return value;
    }
    size = copied;
  }
  return ServiceSync::kNoHostingProvider;
}

// Empties the collection unless the load got through.
class EmptyUnlessLoaded {
 public:
  explicit EmptyUnlessLoaded(ServicesState& state) noexcept : state_(state) {}
  ~EmptyUnlessLoaded() {
    if (loaded_) return;
    // The probe URLs stay as the last synchronisation pass left them: only a new pass drops them.
    state_.DropDocument();
  }
  EmptyUnlessLoaded(const EmptyUnlessLoaded&) = delete;
  EmptyUnlessLoaded& operator=(const EmptyUnlessLoaded&) = delete;
  void Loaded() noexcept { loaded_ = true; }

 private:
  ServicesState& state_;
  bool loaded_ = false;
};

}  // namespace

HRESULT LoadServices(ServicesState& state, const ServicesDependencies& dependencies) {
  if (state.m_servicesDocument) return S_OK;
  EmptyUnlessLoaded outcome(state);
  // Without a data path there is no guide; a bare file name would be looked for wherever the
  // process happens to stand.
  const char* folder = state.m_paths.GetUpdateComponentDir();
  if (!folder || !*folder) return E_FAIL;
  auto document = std::make_unique<CXMLDOMDocument>();
  if (!document->init()) return E_FAIL;
  const Bstr path = BstrFromAnsi(std::string(folder) + kServiceGuideFile);
  if (!document->load(path.get())) return E_FAIL;
  std::unique_ptr<CDOMNodeList> list(document->getElementsByTagName(service::kServiceTag));
  if (!list || list->get_length() == 0) return E_FAIL;
  state.m_servicesDocument = std::move(document);
  state.m_serviceList = std::move(list);
  const long result = SyncServices(state, dependencies);
  if (result < 0) return result;
  state.m_nameIndex.Build(*state.m_serviceList);
  outcome.Loaded();
  return result;
}

long SyncServices(ServicesState& state, const ServicesDependencies& dependencies) {
  if (!state.m_serviceList) return E_FAIL;
  state.DropProbeUrls();
  const std::string hostingProvider = HostingProvider();
  return RunSyncPass(state, dependencies, hostingProvider);
}

int WriteIfChanged(ChannelStore& store, const char* file, const char* channel, const char* key,
                   const char* value) {
  char stored[kCompareBufferSize];
  const int read = store.getString(channel, key, "", stored, kCompareBufferSize, file);
  if (read == 0 && value && std::strcmp(stored, value) == 0) return 0;
  if (read != 0 && !value) return 0;
  return store.writeString(channel, key, value, file);
}

}  // namespace rlu
