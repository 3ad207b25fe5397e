// An install-info lookup that knows one answer for every ProgID, and records what it was asked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "servicemanager/bindings/InstallInfoLookup.h"

namespace rlu::test {

class FakeInstallInfoLookup final : public InstallInfoLookup {
 public:
  bool found = true;
  long pending = 0;
  HRESULT answer = S_OK;  // of IsInstallPending
  std::vector<std::string> asked;

  HRESULT Find(const char* progId, std::unique_ptr<InstallInfo>* object) override {
    asked.push_back(progId ? progId : "(null)");
    if (!found) return REGDB_E_CLASSNOTREG;
    *object = std::make_unique<Object>(*this);
    return S_OK;
  }

 private:
  struct Object final : InstallInfo {
    explicit Object(FakeInstallInfoLookup& owner) : owner(owner) {}
    HRESULT IsInstallPending(long* value) override {
      *value = owner.pending;
      return owner.answer;
    }
    FakeInstallInfoLookup& owner;
  };
};

}  // namespace rlu::test
