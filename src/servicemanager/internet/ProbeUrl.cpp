/*
 * Cuts a URL down to its server root by counting slashes, without parsing it.
 */
#include "servicemanager/internet/ProbeUrl.h"

namespace rlu {

std::optional<std::string> ServerRootRequestUrl(const std::string& url) {
  size_t found = std::string::npos;
  size_t from = 0;
  int finds = 0;
  for (; finds < 3; ++finds) {
    found = url.find('/', from);
    if (found == std::string::npos) break;
    from = found + 1;
  }
  if (finds < 2) return std::nullopt;
  std::string root = finds == 3 ? url.substr(0, found) : url;
  if (root.empty()) return std::nullopt;
  return root + "/";
}

}  // namespace rlu
