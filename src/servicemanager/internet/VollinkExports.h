// The functions of the product's internet client, Vollink.dll, as the service manager calls
// them. Handles are pointer-sized; statuses are 32-bit, 0 meaning success.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef VOLLINK_BUILD
#define VOLLINK_API extern "C" __declspec(dllexport)
#else
#define VOLLINK_API extern "C" __declspec(dllimport)
#endif

// What the client hands its completion callback. Only these three fields are read here; the
// client may keep more after them.
struct VollinkCompletion {
  int32_t result;  // 0 when the request succeeded
  int32_t reserved;
  uint64_t userValue;  // the value given to ICGetFileRequest (pointer-sized: it carries a handle)
  char path[1];        // NUL-terminated ANSI path of the stored file (longer in practice)
};
static_assert(offsetof(VollinkCompletion, userValue) == 8);
static_assert(offsetof(VollinkCompletion, path) == 16);

// Called by the client, possibly on a thread of its own; code 1 means the request has finished.
typedef int32_t(__stdcall* VollinkCallback)(int32_t code, VollinkCompletion* completion);

VOLLINK_API int32_t ICConnect(int32_t reserved);
VOLLINK_API void* ICOpenInet(int32_t* status);
VOLLINK_API void* ICGetFileRequest(int32_t* status, void* client, const char* url,
                                   const char* localFolder, VollinkCallback callback,
                                   uint64_t userValue);
VOLLINK_API int32_t ICInitiate(void* client, void* request, int32_t reserved1, int32_t reserved2);
VOLLINK_API int32_t ICCancel(void* client, void* request);
VOLLINK_API void ICCloseInet(void* client);
