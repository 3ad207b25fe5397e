// The production install-info lookup: the channel's class by ProgID, its running object when one
// is registered, else a new instance in process.
#include <objbase.h>
#include <oleauto.h>

#include "RLDAgent_h.h"
#include "com/AnsiText.h"
#include "com/ComPtr.h"
#include "com/HResult.h"
#include "servicemanager/bindings/InstallInfoLookup.h"

namespace rlu {
namespace {

class ComInstallInfo final : public InstallInfo {
 public:
  explicit ComInstallInfo(ComPtr<IRLDInstallInfo> object) noexcept : object_(std::move(object)) {}
  HRESULT IsInstallPending(long* pending) override { return object_->IsInstallPending(pending); }

 private:
  ComPtr<IRLDInstallInfo> object_;
};

class ComInstallInfoLookup final : public InstallInfoLookup {
 public:
  HRESULT Find(const char* progId, std::unique_ptr<InstallInfo>* object) override {
    const Bstr wideProgId = BstrFromAnsi(progId);
    if (wideProgId.null()) return E_INVALIDARG;
    CLSID clsid;
    RLU_RETURN_IF_FAILED(::CLSIDFromProgID(wideProgId.get(), &clsid));

    ComPtr<IRLDInstallInfo> info;
    ComPtr<IUnknown> running;
    HRESULT hr = S_OK;
    if (SUCCEEDED(::GetActiveObject(clsid, nullptr, running.put())) && running) {
      // A running object that does not answer the interface is no object: no second try.
      hr = running.as(&info);
    } else {
      hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IRLDInstallInfo),
                              info.put_void());
    }
    RLU_RETURN_IF_FAILED(hr);
    if (!info) return E_NOINTERFACE;
    *object = std::make_unique<ComInstallInfo>(std::move(info));
    return S_OK;
  }
};

}  // namespace

InstallInfoLookup& ProductionInstallInfoLookup() {
  static ComInstallInfoLookup lookup;
  return lookup;
}

}  // namespace rlu
