#include <gtest/gtest.h>
#include <ocidl.h>

#include "com/ClassFactory.h"
#include "com/ComObject.h"
#include "com/ModuleLock.h"

namespace rlu {
namespace {

class Sample final : public ComObject<Sample, IPersist, ISupportErrorInfo> {
 public:
  STDMETHODIMP GetClassID(CLSID* id) noexcept override {
    *id = CLSID_NULL;
    return S_OK;
  }
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID) noexcept override { return S_FALSE; }
};

// An outer object that only counts its references; the aggregated inner delegates to it.
class Outer final : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) noexcept override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() noexcept override { return --refs; }
  ULONG refs = 1;
};

TEST(ComObject, AnswersTheListedInterfacesWithOneIdentity) {
  ComPtr<IPersist> persist;
  ASSERT_EQ(Sample::Create(&persist), S_OK);
  ComPtr<ISupportErrorInfo> errorInfo;
  EXPECT_EQ(persist.as(&errorInfo), S_OK);
  ComPtr<IUnknown> a, b;
  EXPECT_EQ(persist.as(&a), S_OK);
  EXPECT_EQ(errorInfo.as(&b), S_OK);
  EXPECT_EQ(a.get(), b.get());

  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(persist->QueryInterface(IID_IDispatch, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(persist->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ComObject, HoldsAModuleLockWhileAlive) {
  const long before = module::LockCount();
  {
    ComPtr<IPersist> persist;
    ASSERT_EQ(Sample::Create(&persist), S_OK);
    EXPECT_EQ(module::LockCount(), before + 1);
  }
  EXPECT_EQ(module::LockCount(), before);
}

TEST(ComObject, AggregatedObjectDelegatesToItsOuter) {
  Outer outer;
  ComPtr<IUnknown> inner;
  ASSERT_EQ(Sample::CreateInstance(&outer, IID_IUnknown, inner.put_void()), S_OK);
  EXPECT_EQ(outer.refs, 1u);  // the inner IUnknown counts for itself

  ComPtr<IPersist> persist;
  ASSERT_EQ(inner.as(&persist), S_OK);
  EXPECT_EQ(outer.refs, 2u);
  void* viaOuter = nullptr;
  EXPECT_EQ(persist->QueryInterface(IID_IPersist, &viaOuter), E_NOINTERFACE);  // asks the outer
  persist.reset();
  EXPECT_EQ(outer.refs, 1u);
}

TEST(ClassFactory, RefusesAggregationUnlessSupportedAndAskedForIUnknown) {
  const InstanceCreator create = [](IUnknown* outer, REFIID iid, void** out) {
    return Sample::CreateInstance(outer, iid, out);
  };
  Outer outer;
  struct Case {
    Aggregation aggregation;
    IUnknown* outer;
    const IID* iid;
    HRESULT expected;
  } cases[] = {
      {Aggregation::Refused, nullptr, &IID_IPersist, S_OK},
      {Aggregation::Refused, &outer, &IID_IUnknown, CLASS_E_NOAGGREGATION},
      {Aggregation::Supported, &outer, &IID_IPersist, CLASS_E_NOAGGREGATION},
      {Aggregation::Supported, &outer, &IID_IUnknown, S_OK},
      {Aggregation::Supported, nullptr, &IID_IDispatch, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    IClassFactory* factory = new ClassFactory(create, c.aggregation);
    ComPtr<IUnknown> object;
    EXPECT_EQ(factory->CreateInstance(c.outer, *c.iid, object.put_void()), c.expected)
        << "aggregation " << static_cast<int>(c.aggregation) << ", outer " << (c.outer != nullptr);
    EXPECT_EQ(object.get() != nullptr, c.expected == S_OK);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    factory->Release();
  }
}

TEST(ClassFactory, LocksTheModuleOnlyWhileAClientHoldsIt) {
  const long before = module::LockCount();
  IClassFactory* factory = new ClassFactory(nullptr, Aggregation::Refused);  // the map's reference
  EXPECT_EQ(module::LockCount(), before);
  factory->AddRef();
  EXPECT_EQ(module::LockCount(), before + 1);
  factory->LockServer(TRUE);
  EXPECT_EQ(module::LockCount(), before + 2);
  factory->LockServer(FALSE);
  factory->Release();
  EXPECT_EQ(module::LockCount(), before);
  factory->Release();
}

}  // namespace
}  // namespace rlu
