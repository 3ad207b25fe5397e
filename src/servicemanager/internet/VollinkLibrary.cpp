// The production internet client: the functions of Vollink.dll, loaded by full path.
#include <windows.h>

#include "com/LibraryBinder.h"
#include "com/ModulePath.h"
#include "servicemanager/internet/InternetClient.h"

namespace rlu {
namespace {

class VollinkLibrary final : public InternetClient {
 public:
  // A path in the ANSI code page (tests) or a wide one (the product's copy, in any folder).
  template <typename Path>
  explicit VollinkLibrary(const Path& path) : library_(path) {
    if (!library_.loaded()) {
      unavailable_ = ERROR_MOD_NOT_FOUND;
      return;
    }
    // All six or none: a library without one of them is not the client this code knows.
    if (!(library_.Bind(connect_) && library_.Bind(open_) && library_.Bind(request_) &&
          library_.Bind(initiate_) && library_.Bind(cancel_) && library_.Bind(close_))) {
      unavailable_ = ERROR_PROC_NOT_FOUND;
    }
  }

  int32_t Connect() noexcept override { return unavailable_ ? unavailable_ : connect_(0); }
  void* OpenInet(int32_t* status) noexcept override {
    if (!unavailable_) return open_(status);
    *status = unavailable_;
    return nullptr;
  }
  void* GetFileRequest(int32_t* status, void* client, const char* url, const char* localFolder,
                       VollinkCallback callback, uint64_t userValue) noexcept override {
    if (!unavailable_) return request_(status, client, url, localFolder, callback, userValue);
    *status = unavailable_;
    return nullptr;
  }
  int32_t Initiate(void* client, void* request) noexcept override {
    return unavailable_ ? unavailable_ : initiate_(client, request, 0, 0);
  }
  int32_t Cancel(void* client, void* request) noexcept override {
    return unavailable_ ? unavailable_ : cancel_(client, request);
  }
  void CloseInet(void* client) noexcept override {
    if (!unavailable_) close_(client);
  }

 private:
  LibraryBinder library_;
  int32_t unavailable_ = 0;
  RLU_LIBRARY_EXPORT(ICConnect) connect_;
  RLU_LIBRARY_EXPORT(ICOpenInet) open_;
  RLU_LIBRARY_EXPORT(ICGetFileRequest) request_;
  RLU_LIBRARY_EXPORT(ICInitiate) initiate_;
  RLU_LIBRARY_EXPORT(ICCancel) cancel_;
  RLU_LIBRARY_EXPORT(ICCloseInet) close_;
};

}  // namespace

std::shared_ptr<InternetClient> LoadVollink(const std::string& path) {
  return std::make_shared<VollinkLibrary>(path);
}

std::shared_ptr<InternetClient> LoadVollinkBesideThisModule() {
  const std::wstring folder = ThisModuleFolderW();
  return std::make_shared<VollinkLibrary>(folder.empty() ? std::wstring()
                                                         : folder + L"Vollink.dll");
}

}  // namespace rlu
