// A services collection of named channels with two probe URLs, and the host that runs the check
// over it with each channel's error looked up by name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "com/ComObject.h"
#include "servicemanager/internet/InternetConnectionCheck.h"

namespace rlu::test {

class FakeService final : public ComObject<FakeService, IService> {
 public:
  explicit FakeService(std::string name) : name_(std::move(name)) {}

  // The string passes to the caller: release() gives up ownership here, so the caller must free
  // the BSTR. The other methods return E_NOTIMPL and leave their out-pointers unwritten, so code
  // under test that starts to need more than the name will fail visibly here.
  STDMETHODIMP get_Name(BSTR* value) noexcept override {
    *value = BstrFromAnsi(name_).release();
    return S_OK;
  }
  STDMETHODIMP get_ForegroundDownloadEnabled(BOOL*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP put_ForegroundDownloadEnabled(BOOL) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP get_BackgroundDownloadEnabled(BOOL*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP put_BackgroundDownloadEnabled(BOOL) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP get_LastUpdate(BSTR*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP get_Active(BOOL*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP put_Active(BOOL) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP get_Hidden(BOOL*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP put_Hidden(BOOL) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP put_SetService(ULONGLONG) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP get_HTMLDescriptionFile(int, BSTR*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP put_HTMLDescriptionFile(int, BSTR) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP GetHTMLPath(BSTR*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP get_AlwaysUpdate(long*) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP put_AlwaysUpdate(long) noexcept override { return E_NOTIMPL; }

 private:
  std::string name_;
};

class FakeServices final : public ComObject<FakeServices, IServices> {
 public:
  // A channel named "" stands for an index whose GetServiceByIndex fails.
  std::vector<std::string> channels;
  // Count writes the real size even when this holds a failure. A check that ignored the HRESULT
  // would therefore still find the channels and go on to probe.
  HRESULT countResult = S_OK;
  // Resetting either URL makes its getter succeed with a null BSTR, which differs from a failing
  // call.
  std::optional<std::string> httpUrl = "http://probe.example/guide/ServiceGuide.xml";
  std::optional<std::string> httpsUrl = "https://secure.example/guide";

  STDMETHODIMP Count(long* count) noexcept override {
    *count = static_cast<long>(channels.size());
    return countResult;
  }
  STDMETHODIMP Initialize(unsigned long, BSTR, BSTR) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP GetService(BSTR, IService**) noexcept override { return E_NOTIMPL; }
  // A refused index leaves *service unwritten, so the caller's pointer must start out null. With
  // channels {"Tax", ""}, index 0 yields an object while 1 and 2 both give E_INVALIDARG. Each
  // success makes a new object, whose one reference goes to the caller through detach().
  STDMETHODIMP GetServiceByIndex(long index, IService** service) noexcept override {
    if (index < 0 || index >= static_cast<long>(channels.size()) || channels[index].empty()) {
      return E_INVALIDARG;
    }
    ComPtr<IService> made;
    const HRESULT hr = FakeService::Create(&made, channels[index]);
    *service = made.detach();
    return hr;
  }
  STDMETHODIMP CommitBackgroundServices() noexcept override { return E_NOTIMPL; }
  STDMETHODIMP CommitForegroundServices() noexcept override { return E_NOTIMPL; }
  STDMETHODIMP ReloadServices() noexcept override { return E_NOTIMPL; }
  STDMETHODIMP GetHttpFishingURL(BSTR* url) noexcept override { return Hand(httpUrl, url); }
  STDMETHODIMP GetHttpsFishingURL(BSTR* url) noexcept override { return Hand(httpsUrl, url); }

 private:
  static HRESULT Hand(const std::optional<std::string>& text, BSTR* url) noexcept {
    *url = text ? BstrFromAnsi(*text).release() : nullptr;
    return S_OK;
  }
};

class FakeHost final : public InternetCheckHost {
 public:
  FakeHost() { FakeServices::Create(&services); }

  ComPtr<IServices> services;
  // Hides the collection from the check only; collection() still reaches it, so a test can go on
  // arranging it.
  bool withoutServices = false;
  std::map<std::string, int> errors;  // by channel name; 0 for any other
  int connectedCalls = 0;
  // Names in the order they were looked up, which shows where the search for a 407 stopped.
  std::vector<std::string> errorQueries;

  // The cast holds only while services is the FakeServices made by the constructor; do not put
  // another IServices there.
  FakeServices& collection() { return *static_cast<FakeServices*>(services.get()); }

  // The pointer is borrowed: no reference is added, and the host must outlive its use.
  IServices* HeldServices() noexcept override { return withoutServices ? nullptr : services.get(); }
  // The name is recorded before the lookup, so channels without a configured error appear too.
  // find() keeps a query from adding entries to errors.
  int ChannelError(BSTR channelName) noexcept override {
    const std::string name = AnsiFromBstr(channelName).str();
    errorQueries.push_back(name);
    const auto found = errors.find(name);
    return found == errors.end() ? 0 : found->second;
  }
  void SetInternetConnected() noexcept override { ++connectedCalls; }
};

}  // namespace rlu::test
