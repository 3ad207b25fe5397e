/*
 * Checks the COM rules that ComObject and ClassFactory keep: one identity per object, aggregation,
 * and the module lock count that tells whether the module is still in use. Sample is the object
 * under test and Outer stands in for an aggregating owner. The lock count is shared by the whole
 * process, so tests compare it with a value taken at their start, and references must be dropped
 * before the closing comparison.
 */
#include <gtest/gtest.h>
#include <ocidl.h>

#include "com/ClassFactory.h"
#include "com/ComObject.h"
#include "com/ModuleLock.h"

namespace rlu {
namespace {

// Lists two interfaces so that identity can be compared through two different pointers.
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
  // Refuses every interface, so an answer from here cannot be mistaken for one from the inner
  // object.
  STDMETHODIMP QueryInterface(REFIID, void** out) noexcept override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() noexcept override { return --refs; }
  // Starts with the test's own reference. Release never deletes, which lets the object live on the
  // stack.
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
  // COM requires the same IUnknown pointer whichever interface it is asked through; clients
  // compare these to tell objects apart.
  EXPECT_EQ(a.get(), b.get());

  // Starts non-null, so the check below proves that a failed query clears the pointer.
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
  // Declared after `outer`, so it is released while the outer object still exists.
  ComPtr<IUnknown> inner;
  ASSERT_EQ(Sample::CreateInstance(&outer, IID_IUnknown, inner.put_void()), S_OK);
  EXPECT_EQ(outer.refs, 1u);  // the inner IUnknown counts for itself

  ComPtr<IPersist> persist;
  ASSERT_EQ(inner.as(&persist), S_OK);
  // References through any interface but the inner IUnknown are counted by the outer: 1 becomes 2
  // here and falls back to 1 at the reset below.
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
  // Refused and Supported differ only when an outer is given, and even then Supported insists on
  // IID_IUnknown, since the owner needs the inner's own IUnknown to control its lifetime.
  for (const Case& c : cases) {
    IClassFactory* factory = new ClassFactory(create, {.aggregation = c.aggregation});
    ComPtr<IUnknown> object;
    EXPECT_EQ(factory->CreateInstance(c.outer, *c.iid, object.put_void()), c.expected)
        << "aggregation " << static_cast<int>(c.aggregation) << ", outer " << (c.outer != nullptr);
    EXPECT_EQ(object.get() != nullptr, c.expected == S_OK);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    // Gives back the reference that came with `new`. A created object may still be held here; it
    // goes at the end of the pass.
    factory->Release();
  }
}

// The module lock the references hold, with the first one (the creator's) and with a client's
// second one, beside what LockServer adds; LockServer(FALSE) runs the factory's unlock step.
TEST(ClassFactory, LocksTheModuleAsItsLifetimeSays) {
  // Each row gives the locks added by the first and by the second reference. Cached, for example,
  // runs through 0, 1 after AddRef, 2 after LockServer(TRUE), then 1, 0 and 0.
  const struct {
    FactoryLifetime lifetime;
    long byFirst, bySecond;
  } kCases[] = {
      {FactoryLifetime::Cached, 0, 1},      // the map's own reference locks nothing
      {FactoryLifetime::PerRequest, 1, 0},  // a live object like any other
      {FactoryLifetime::Registered, 0, 0},  // COM's hold keeps nothing alive
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.lifetime));
    const long before = module::LockCount();
    int unlocks = 0;
    const auto counted = [&unlocks] { ++unlocks; };
    // The creator may be null because no instance is made here. The template arguments are spelled
    // out since nullptr would not yield InstanceCreator.
    IClassFactory* factory = new ClassFactory<InstanceCreator, decltype(counted)>(
        nullptr, {.lifetime = c.lifetime}, counted);
    EXPECT_EQ(module::LockCount(), before + c.byFirst);
    factory->AddRef();
    EXPECT_EQ(module::LockCount(), before + c.byFirst + c.bySecond);
    factory->LockServer(TRUE);
    EXPECT_EQ(module::LockCount(), before + c.byFirst + c.bySecond + 1);
    factory->LockServer(FALSE);
    // Counted over the TRUE and FALSE pair, so locking must not run the unlock step.
    EXPECT_EQ(unlocks, 1);
    factory->Release();
    // One reference is left, so the count must be back at the first reference's share; for Cached
    // this means that the lock goes with the last client, not with the factory.
    EXPECT_EQ(module::LockCount(), before + c.byFirst);
    factory->Release();
    EXPECT_EQ(module::LockCount(), before);
  }
}

// A factory made for one request answers only the class object's interfaces, and a refused
// query leaves nothing behind: no factory, no module lock.
TEST(ClassFactory, MadeForOneRequestIsFreedWhenItsQueryFails) {
  const long before = module::LockCount();
  const auto create = [](IUnknown* outer, REFIID iid, void** out) {
    return Make<Sample>(outer, iid, out);
  };
  // Its own address serves as a non-null start value that the failed call has to clear.
  void* none = &none;
  EXPECT_EQ(MakeClassFactory(create, {}, IID_IPersist, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(module::LockCount(), before);

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(MakeClassFactory(create, {}, IID_IClassFactory, factory.put_void()), S_OK);
  // With default options the single reference holds one lock, as in the PerRequest row above.
  EXPECT_EQ(module::LockCount(), before + 1);
  ComPtr<IPersist> object;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPersist, object.put_void()), S_OK);
  // The factory and the object it made each hold a lock of their own.
  EXPECT_EQ(module::LockCount(), before + 2);
  object.reset();
  factory.reset();
  EXPECT_EQ(module::LockCount(), before);
}

}  // namespace
}  // namespace rlu
