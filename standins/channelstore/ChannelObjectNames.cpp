#include "ChannelObjectNames.h"

#include <cstdint>
#include <cstdio>

namespace rlu::channel {

ChannelObjectNames ObjectNamesFor(const std::string& identity) {
  // A path can be longer than an object name may be and holds backslashes, which object names
  // reserve for namespaces; a 64-bit FNV-1a hash of it fits both. Two files meeting the same
  // hash would only share a lock, never data.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : identity) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
  return {std::string("RLUChannel_WriterLock_") + hex,
          std::string("RLUChannel_ChangeCounter_") + hex};
}

}  // namespace rlu::channel
