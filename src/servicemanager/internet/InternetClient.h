// The product's internet client as the check uses it: the six operations of Vollink.dll, so tests
// can put a fake in its place. Handles are the client's own; statuses are 0 for success.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "servicemanager/internet/VollinkExports.h"

namespace rlu {

class InternetClient {
 public:
  virtual ~InternetClient() = default;
  // ICConnect(0): can an internet connection be opened?
  virtual int32_t Connect() noexcept = 0;
  virtual void* OpenInet(int32_t* status) noexcept = 0;
  virtual void* GetFileRequest(int32_t* status, void* client, const char* url,
                               const char* localFolder, VollinkCallback callback,
                               uint64_t userValue) noexcept = 0;
  // ICInitiate(client, request, 0, 0).
  virtual int32_t Initiate(void* client, void* request) noexcept = 0;
  virtual int32_t Cancel(void* client, void* request) noexcept = 0;
  virtual void CloseInet(void* client) noexcept = 0;
};

// Vollink.dll loaded from `path` for as long as the returned client lives. A missing library, or
// one that lacks any of the six functions, still gives a client: every connect and open then
// fails with ERROR_MOD_NOT_FOUND or ERROR_PROC_NOT_FOUND, and nothing is called.
std::shared_ptr<InternetClient> LoadVollink(const std::string& path);
// The product's copy, beside this module.
std::shared_ptr<InternetClient> LoadVollinkBesideThisModule();

}  // namespace rlu
