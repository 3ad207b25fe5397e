// Which address the proxy probe requests for a probe URL: the server root, so a proxy that wants
// credentials asks for them without anything large being fetched.
#pragma once

#include <optional>
#include <string>

namespace rlu {

// The text before the third "/" (the whole text when it has exactly two), followed by "/".
// Nothing for a URL with fewer than two "/" or an empty root.
std::optional<std::string> ServerRootRequestUrl(const std::string& url);

}  // namespace rlu
