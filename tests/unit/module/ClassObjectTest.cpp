/*
 * Loads the built module and uses it as a COM client would, to pin its class factories,
 * interfaces, aggregation rules and unload condition. The fixture checks the apartment and the
 * module first; the tests then get factories through its helper, create objects from them and
 * compare the exact HRESULTs. References matter throughout: the unload test reads a count that
 * covers the whole module, so each pointer must be dropped at the point the test expects.
 */
#include <gtest/gtest.h>
#include <ocidl.h>

#include "LoadedModule.h"
#include "RLUServiceMgr_h.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"

namespace rlu {
namespace {

class ClassObjectTest : public testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no entry point is called on a module
  // that did not load.
  void SetUp() override {
    ASSERT_EQ(apartment_.result(), S_OK);
    ASSERT_TRUE(dll_.loaded()) << dll_.path();
  }

  // The caller gets a reference of its own. In factory(x)->CreateInstance(...) the temporary keeps
  // the factory alive until the full expression ends.
  ComPtr<IClassFactory> factory(REFCLSID clsid) {
    ComPtr<IClassFactory> result;
    EXPECT_EQ(dll_.getClassObject(clsid, IID_IClassFactory, result.put_void()), S_OK);
    return result;
  }

  test::LoadedModule dll_;
  // After the module, so the apartment ends before the module is unloaded.
  ComApartment apartment_;
};

// An outer object for aggregation: answers only IUnknown itself and counts nothing.
class Outer final : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override {
    *out = iid == IID_IUnknown ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  // Fixed numbers, because the object lives on the test's stack and must never delete itself.
  STDMETHODIMP_(ULONG) AddRef() noexcept override { return 2; }
  STDMETHODIMP_(ULONG) Release() noexcept override { return 1; }
};

TEST_F(ClassObjectTest, LooksUpTheObjectMap) {
  // A non-null start value, so that the null found afterwards proves the call cleared it.
  void* out = reinterpret_cast<void*>(1);
  // An interface ID stands in the class position here: it is simply an ID that the object map does
  // not hold.
  EXPECT_EQ(dll_.getClassObject(IID_IUnknown, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(dll_.getClassObject(CLSID_CServices, IID_IClassFactory, nullptr), E_POINTER);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(dll_.getClassObject(CLSID_CServices, IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The map caches one factory per class.
  EXPECT_EQ(factory(CLSID_CServiceManager).get(), factory(CLSID_CServiceManager).get());
}

// CServices is refused with IID_IServices but accepted with IID_IUnknown, because COM lets an
// outer object ask only for the inner IUnknown at creation. The other two classes refuse even
// that.
TEST_F(ClassObjectTest, OnlyServicesCanBeAggregatedAndOnlyThroughIUnknown) {
  Outer outer;
  struct Case {
    const CLSID* clsid;
    const IID* iid;
    HRESULT expected;
  } cases[] = {
      {&CLSID_CServiceManager, &IID_IUnknown, CLASS_E_NOAGGREGATION},
      {&CLSID_CService, &IID_IUnknown, CLASS_E_NOAGGREGATION},
      {&CLSID_CServices, &IID_IServices, CLASS_E_NOAGGREGATION},
      {&CLSID_CServices, &IID_IUnknown, S_OK},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so an aggregated object is released while outer still exists.
    ComPtr<IUnknown> object;
    EXPECT_EQ(factory(*c.clsid)->CreateInstance(&outer, *c.iid, object.put_void()), c.expected)
        << "class #" << (&c - cases);
    EXPECT_EQ(object.get() != nullptr, c.expected == S_OK);
  }
  EXPECT_EQ(factory(CLSID_CService)->CreateInstance(nullptr, IID_IService, nullptr), E_POINTER);
}

// Each pair is asked of a new object through its IUnknown. IProvideClassInfo is refused although
// IProvideClassInfo2 derives from it: a base interface is not answered just because the derived
// one is.
TEST_F(ClassObjectTest, EachClassAnswersExactlyItsInterfaces) {
  struct Case {
    const CLSID* clsid;
    const IID* iid;
    bool answered;
  } cases[] = {
      {&CLSID_CServiceManager, &IID_IUnknown, true},
      {&CLSID_CServiceManager, &IID_IServiceManager, true},
      {&CLSID_CServiceManager, &IID_IServiceManager2, true},
      {&CLSID_CServiceManager, &IID_IConnectionPointContainer, true},
      {&CLSID_CServiceManager, &IID_IProvideClassInfo2, true},
      {&CLSID_CServiceManager, &IID_IProvideClassInfo, false},
      {&CLSID_CServiceManager, &IID_IDispatch, false},
      {&CLSID_CServiceManager, &IID_IServices, false},
      {&CLSID_CServices, &IID_IUnknown, true},
      {&CLSID_CServices, &IID_IServices, true},
      {&CLSID_CServices, &IID_ISupportErrorInfo, true},
      {&CLSID_CServices, &IID_IDispatch, false},
      {&CLSID_CServices, &IID_IService, false},
      {&CLSID_CService, &IID_IUnknown, true},
      {&CLSID_CService, &IID_IService, true},
      {&CLSID_CService, &IID_IDispatch, false},
      {&CLSID_CService, &IID_ISupportErrorInfo, false},
  };
  for (const Case& c : cases) {
    ComPtr<IUnknown> object;
    ASSERT_EQ(factory(*c.clsid)->CreateInstance(nullptr, IID_IUnknown, object.put_void()), S_OK);
    void* answer = reinterpret_cast<void*>(1);
    const HRESULT hr = object->QueryInterface(*c.iid, &answer);
    EXPECT_EQ(hr, c.answered ? S_OK : E_NOINTERFACE) << "case #" << (&c - cases);
    if (SUCCEEDED(hr)) {
      // A successful QueryInterface added a reference that this raw pointer does not drop by
      // itself.
      static_cast<IUnknown*>(answer)->Release();
    } else {
      EXPECT_EQ(answer, nullptr) << "case #" << (&c - cases);
    }
  }
}

// Comparing the two pointers proves that both interfaces share one table, not two separate ones
// within the object.
TEST_F(ClassObjectTest, ServiceManager2IsTheServiceManagerTable) {
  ComPtr<IServiceManager> manager;
  ASSERT_EQ(factory(CLSID_CServiceManager)
                ->CreateInstance(nullptr, IID_IServiceManager, manager.put_void()),
            S_OK);
  ComPtr<IServiceManager2> manager2;
  ASSERT_EQ(manager.as(&manager2), S_OK);
  // The 42-entry table begins with the same 41 entries.
  EXPECT_EQ(static_cast<IServiceManager*>(manager2.get()), manager.get());

  ComPtr<IProvideClassInfo2> classInfo;
  ASSERT_EQ(manager.as(&classInfo), S_OK);
  GUID source{};
  EXPECT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_EQ(source, DIID_IChannelEvents);
}

// The factory cached by the map does not keep the module loaded; a client's reference to it, a
// living object or an outstanding lock does. Each is tried by itself, between checks that the
// module is free.
TEST_F(ClassObjectTest, CanUnloadOnlyWhenNothingHoldsTheModule) {
  EXPECT_EQ(dll_.canUnloadNow(), S_OK);
  {
    ComPtr<IClassFactory> held = factory(CLSID_CService);
    EXPECT_EQ(dll_.canUnloadNow(), S_FALSE) << "a client holds a factory";
    ComPtr<IService> service;
    ASSERT_EQ(held->CreateInstance(nullptr, IID_IService, service.put_void()), S_OK);
    // The factory goes first, so that the object alone accounts for the next S_FALSE.
    held.reset();
    EXPECT_EQ(dll_.canUnloadNow(), S_FALSE) << "an object is alive";
    service.reset();
    EXPECT_EQ(dll_.canUnloadNow(), S_OK) << "only the map's cached factory is left";
  }
  {
    ComPtr<IClassFactory> held = factory(CLSID_CServices);
    ASSERT_EQ(held->LockServer(TRUE), S_OK);
    // The lock must outlast the pointer it was taken through.
    held.reset();
    EXPECT_EQ(dll_.canUnloadNow(), S_FALSE) << "LockServer(TRUE) is outstanding";
    // The lock is undone through a newly requested factory pointer; without this the last check
    // would still see S_FALSE.
    ASSERT_EQ(factory(CLSID_CServices)->LockServer(FALSE), S_OK);
  }
  EXPECT_EQ(dll_.canUnloadNow(), S_OK);
}

}  // namespace
}  // namespace rlu
