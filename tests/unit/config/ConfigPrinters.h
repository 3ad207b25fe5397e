// Root kinds, access modes and node statuses print as their numbers in failure messages.
#pragma once

#include <ostream>
#include <type_traits>

#include "config/AccessMode.h"
#include "config/NodeStatus.h"
#include "config/RootKind.h"

namespace rlu {

template <typename Enum>
requires std::is_same_v<Enum, RootKind> || std::is_same_v<Enum, AccessMode> ||
    std::is_same_v<Enum, NodeStatus>
        std::ostream& operator<<(std::ostream& out, Enum value) {
  return out << static_cast<std::underlying_type_t<Enum>>(value);
}

}  // namespace rlu
