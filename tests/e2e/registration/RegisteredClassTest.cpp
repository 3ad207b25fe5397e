// The registered DLL as a client reaches it: by ProgID, through COM.
#include <gtest/gtest.h>
#include <ocidl.h>

#include "RLUServiceMgr_h.h"
#include "com/Bstr.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"

namespace rlu {
namespace {

// Resolves both ProgIDs to the class ID and creates the class from it, then asks a created object
// for its type information and compares that with the same ID. Both tests need the DLL registered
// beforehand.
class RegisteredClassTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(apartment_.result(), S_OK); }

  // A fixture member outlives the test body, so the interface pointers there are released before
  // the apartment goes.
  ComApartment apartment_;
};

TEST_F(RegisteredClassTest, BothProgIdsNameTheServiceManager) {
  for (const wchar_t* progId :
       {L"RLDServiceMgr2003.ServiceManager2003", L"RLDServiceMgr2003.ServiceManager2003.1"}) {
    CLSID clsid{};
    ASSERT_EQ(::CLSIDFromProgID(progId, &clsid), S_OK) << progId;
    EXPECT_EQ(clsid, CLSID_CServiceManager);
    ComPtr<IServiceManager2> manager;
    EXPECT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IServiceManager2,
                                 manager.put_void()),
              S_OK);
  }
}

TEST_F(RegisteredClassTest, ClassInfoComesFromTheRegisteredTypeLibrary) {
  ComPtr<IProvideClassInfo2> provider;
  ASSERT_EQ(::CoCreateInstance(CLSID_CServiceManager, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IProvideClassInfo2, provider.put_void()),
            S_OK);
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(provider->GetClassInfo(info.put()), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  // These checks do not end the test on failure, so ReleaseTypeAttr still gives the attributes
  // back to the type info that owns them.
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_EQ(attr->guid, CLSID_CServiceManager);
  info->ReleaseTypeAttr(attr);
  EXPECT_EQ(provider->GetClassInfo(nullptr), E_POINTER);
}

}  // namespace
}  // namespace rlu
