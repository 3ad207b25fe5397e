#include "servicemanager/internet/ProxyProbe.h"

#include <string>
#include <vector>

#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "com/Handles.h"
#include "servicemanager/internet/ProbeCompletion.h"
#include "servicemanager/internet/ProbeUrl.h"

namespace rlu {
namespace {

constexpr int kProxyAuthenticationRequired = 407;

bool AnyChannelNeedsProxyCredentials(InternetCheckHost& host, IServices* services) {
  long count = 0;
  if (FAILED(services->Count(&count)) || count < 1) return false;
  for (long index = 0; index < count; ++index) {
    ComPtr<IService> service;
    if (FAILED(services->GetServiceByIndex(index, service.put())) || !service) continue;
    Bstr name;
    if (FAILED(service->get_Name(name.put()))) continue;
    if (host.ChannelError(name.get()) == kProxyAuthenticationRequired) return true;
  }
  return false;
}

// ICCloseInet when the probe ends, whichever way.
class ClientHandle {
 public:
  ClientHandle(InternetClient& client, void* handle) noexcept : client_(client), handle_(handle) {}
  ~ClientHandle() { client_.CloseInet(handle_); }
  ClientHandle(const ClientHandle&) = delete;
  ClientHandle& operator=(const ClientHandle&) = delete;
  void* get() const noexcept { return handle_; }

 private:
  InternetClient& client_;
  void* handle_;
};

using UrlGetter = HRESULT (__stdcall IServices::*)(BSTR*);

std::string TakeAnsiUrl(IServices* services, UrlGetter getter) {
  Bstr url;
  if (FAILED((services->*getter)(url.put())) || url.null()) return {};
  try {
    return AnsiFromBstr(url.get()).str();
  } catch (const std::bad_alloc&) {
    return {};
  } catch (const UnrepresentableText&) {
    // A URL the code page cannot carry would be probed as another one.
    return {};
  }
}

}  // namespace

void RunProxyProbe(InternetCheckHost& host, InternetClient& client,
                   const InternetCheckDependencies& dependencies) noexcept {
  try {
    IServices* services = host.HeldServices();
    if (!services || !AnyChannelNeedsProxyCredentials(host, services)) return;
    const std::optional<std::string> folder = dependencies.tempFolder->Path();
    if (!folder) return;

    // The events outlive the client handle: a client that calls back late, after its request was
    // cancelled, must find the handle still open rather than closed or reused by another object.
    std::vector<UniqueHandle> events;
    events.reserve(2);

    int32_t status = 0;
    void* handle = client.OpenInet(&status);
    if (status != 0) return;
    ClientHandle session(client, handle);

    for (UrlGetter getter : {&IServices::GetHttpFishingURL, &IServices::GetHttpsFishingURL}) {
      const std::optional<std::string> requestUrl =
          ServerRootRequestUrl(TakeAnsiUrl(services, getter));
      if (!requestUrl) continue;
      UniqueHandle event(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
      if (!event) return;
      HANDLE signal = event.get();
      events.push_back(std::move(event));

      void* request =
          client.GetFileRequest(&status, session.get(), requestUrl->c_str(), folder->c_str(),
                                &ProbeCompletion, reinterpret_cast<uintptr_t>(signal));
      if (status != 0 || client.Initiate(session.get(), request) != 0) continue;
      if (::WaitForSingleObject(signal, dependencies.requestWaitMs) != WAIT_OBJECT_0) {
        client.Cancel(session.get(), request);
      }
    }
  } catch (...) {
    // Out of memory somewhere on the way: the probe only ends; the update goes on.
  }
}

}  // namespace rlu
