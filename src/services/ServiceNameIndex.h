// The services of a loaded document by name, so that finding one costs the same wherever it
// stands in the guide. Names compare without regard to case, as they always have, and of equal
// names the first in document order is found.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xmldom/CDOMNodeList.h"

namespace rlu {

class ServiceNameIndex {
 public:
  // Indexes every service of `list` by its "NAME"; a service without one is not found by name.
  void Build(CDOMNodeList& list);
  void Clear() noexcept { positions_.clear(); }

  // The position of the first service named `name`, or false.
  bool Find(std::wstring_view name, unsigned long* position) const;

 private:
  struct Entry {
    std::wstring name;
    unsigned long position;
  };
  // Keyed by the name folded code unit by code unit; the entries under one key are compared as
  // the lookup always has, so a fold that groups more names than that comparison loses nothing.
  std::unordered_map<std::wstring, std::vector<Entry>> positions_;
};

}  // namespace rlu
