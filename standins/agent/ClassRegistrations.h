// The class objects this process has registered with COM (CoRegisterClassObject), revoked
// together: when the agent decides to end, or when the object goes.
#pragma once

#include <unknwn.h>

#include <vector>

namespace rld {

class ClassRegistrations {
 public:
  ClassRegistrations() = default;
  ~ClassRegistrations() { RevokeAll(); }
  ClassRegistrations(const ClassRegistrations&) = delete;
  ClassRegistrations& operator=(const ClassRegistrations&) = delete;

  // Registered suspended; Resume makes all of them available at once.
  HRESULT Register(REFCLSID clsid, IClassFactory* factory) noexcept;
  HRESULT Resume() noexcept;
  void RevokeAll() noexcept;
  bool empty() const noexcept { return cookies_.empty(); }

 private:
  std::vector<DWORD> cookies_;
};

}  // namespace rld
