#include "servicemanager/internet/ProbeCompletion.h"

#include <windows.h>

namespace rlu {

int32_t __stdcall ProbeCompletion(int32_t code, VollinkCompletion* completion) {
  if (code != 1 || !completion) return 0;
  // Only the proxy's question mattered, not what arrived.
  if (completion->result == 0 && completion->path[0] != '\0') ::DeleteFileA(completion->path);
  if (completion->userValue) {
    ::SetEvent(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(completion->userValue)));
  }
  return 0;
}

}  // namespace rlu
