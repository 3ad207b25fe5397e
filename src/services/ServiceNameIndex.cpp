#include "services/ServiceNameIndex.h"

#include <windows.h>

#include <memory>

#include "services/ServiceAttributes.h"

namespace rlu {
namespace {

std::wstring Folded(std::wstring_view name) {
  std::wstring folded(name);
  if (!folded.empty()) ::CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
  return folded;
}

}  // namespace

void ServiceNameIndex::Build(CDOMNodeList& list) {
  positions_.clear();
  const unsigned long count = list.get_length();
  positions_.reserve(count);
  for (unsigned long position = 0; position < count; ++position) {
    const std::unique_ptr<CDOMElement> element =
        service::ElementAt(list, static_cast<long>(position));
    if (!element) continue;
    const Bstr name = service::Attribute(*element, service::kName);
    if (name.null()) continue;
    const std::wstring_view text = service::View(name.get());
    positions_[Folded(text)].push_back({std::wstring(text), position});
  }
}

bool ServiceNameIndex::Find(std::wstring_view name, unsigned long* position) const {
  const auto found = positions_.find(Folded(name));
  if (found != positions_.end()) {
    for (const Entry& entry : found->second) {
      if (service::EqualsIgnoringCase(entry.name, name)) {
        *position = entry.position;
        return true;
      }
    }
  }
  // Should the fold ever part two names that the comparison takes for equal, a name that
  // matches none under its key is looked for among all, still without touching the document.
  bool matched = false;
  for (const auto& [key, entries] : positions_) {
    for (const Entry& entry : entries) {
      if ((!matched || entry.position < *position) &&
          service::EqualsIgnoringCase(entry.name, name)) {
        *position = entry.position;
        matched = true;
      }
    }
  }
  return matched;
}

}  // namespace rlu
