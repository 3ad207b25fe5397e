// A class factory for one creatable class. It is cached by the module's object map, whose own
// reference does not count as a module lock: only a client's hold on it does (its count going
// from 1 to 2 locks the module, from 2 back to 1 unlocks it).
#pragma once

#include <unknwn.h>

#include <atomic>

namespace rlu {

// Creates an instance; `outer` is non-null only for classes that accept aggregation.
using InstanceCreator = HRESULT (*)(IUnknown* outer, REFIID iid, void** out);

enum class Aggregation { Refused, Supported };

class ClassFactory final : public IClassFactory {
 public:
  ClassFactory(InstanceCreator creator, Aggregation aggregation) noexcept
      : creator_(creator), aggregation_(aggregation) {}
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  // IUnknown:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  STDMETHODIMP_(ULONG) Release() noexcept override;

  // IClassFactory:
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept override;
  STDMETHODIMP LockServer(BOOL lock) noexcept override;

 private:
  ~ClassFactory() = default;

  std::atomic<ULONG> refs_{1};  // the object map's reference
  InstanceCreator creator_;
  Aggregation aggregation_;
};

}  // namespace rlu
