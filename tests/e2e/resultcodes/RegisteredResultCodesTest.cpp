// The result codes as a client of the registered type library finds them: by name, in the enum
// that closes the library, with the values the header gives.
#include <gtest/gtest.h>
#include <windows.h>

#include <oleauto.h>

#include <iterator>
#include <string>

#include "RLUServiceMgr_h.h"
#include "com/Bstr.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"

namespace rlu {
namespace {

// The values are fixed for good: clients compiled against any earlier header test for them.
static_assert(RLU_E_REFUSED_UPDATING == static_cast<HRESULT>(0x8004F100));
static_assert(RLU_E_REFUSED_BUSY == static_cast<HRESULT>(0x8004F101));
static_assert(RLU_E_CANCELLED_NOT_IDLE == static_cast<HRESULT>(0x8004F102));
static_assert(RLU_E_MUTEX_NOT_ACQUIRED == static_cast<HRESULT>(0x8004F103));
static_assert(RLU_E_STORE_READ_FAILED == static_cast<HRESULT>(0x800400E8));
static_assert(RLU_E_AGENT_NOT_REGISTERED == static_cast<HRESULT>(0x80043AFF));
static_assert(RLU_E_AGENT_NO_VERSION_INFO == static_cast<HRESULT>(0x80043B00));
static_assert(RLU_E_AGENT_VERSION_UNREADABLE == static_cast<HRESULT>(0x80043B01));
static_assert(RLU_E_NO_CHANNEL_DOWNLOAD_DIR == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));

struct Code {
  const wchar_t* name;
  HRESULT value;
};

// In the header's order, which the library keeps.
constexpr Code kCodes[] = {
    {L"RLU_E_REFUSED_UPDATING", RLU_E_REFUSED_UPDATING},
    {L"RLU_E_REFUSED_BUSY", RLU_E_REFUSED_BUSY},
    {L"RLU_E_CANCELLED_NOT_IDLE", RLU_E_CANCELLED_NOT_IDLE},
    {L"RLU_E_MUTEX_NOT_ACQUIRED", RLU_E_MUTEX_NOT_ACQUIRED},
    {L"RLU_E_STORE_READ_FAILED", RLU_E_STORE_READ_FAILED},
    {L"RLU_E_AGENT_NOT_REGISTERED", RLU_E_AGENT_NOT_REGISTERED},
    {L"RLU_E_AGENT_NO_VERSION_INFO", RLU_E_AGENT_NO_VERSION_INFO},
    {L"RLU_E_AGENT_VERSION_UNREADABLE", RLU_E_AGENT_VERSION_UNREADABLE},
    {L"RLU_E_NO_CHANNEL_DOWNLOAD_DIR", RLU_E_NO_CHANNEL_DOWNLOAD_DIR},
};

std::wstring Text(const Bstr& text) { return text.null() ? L"" : text.get(); }

TEST(RegisteredResultCodes, TheLibraryNamesEveryCodeWithItsValue) {
  ComApartment apartment;
  ASSERT_EQ(apartment.result(), S_OK);
  ComPtr<ITypeLib> library;
  ASSERT_EQ(::LoadRegTypeLib(LIBID_SERVICEMGR2003Lib, 1, 0, 1033, library.put()), S_OK);

  // A client looks the enum up by its name, as a script or a type library viewer does.
  wchar_t name[] = L"RLUServiceMgrResult";
  ComPtr<ITypeInfo> codes;
  MEMBERID member = 0;
  USHORT count = 1;
  ASSERT_EQ(library->FindName(name, 0, codes.put(), &member, &count), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(member, MEMBERID_NIL);

  TYPEATTR* attr = nullptr;
  ASSERT_EQ(codes->GetTypeAttr(&attr), S_OK);
  const TYPEKIND kind = attr->typekind;
  const WORD variables = attr->cVars;
  codes->ReleaseTypeAttr(attr);
  ASSERT_EQ(kind, TKIND_ENUM);
  ASSERT_EQ(variables, std::size(kCodes));

  for (UINT i = 0; i < std::size(kCodes); ++i) {
    VARDESC* var = nullptr;
    ASSERT_EQ(codes->GetVarDesc(i, &var), S_OK);
    Bstr varName;
    EXPECT_EQ(codes->GetDocumentation(var->memid, varName.put(), nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(varName), kCodes[i].name) << i;
    EXPECT_EQ(var->varkind, VAR_CONST) << i;
    ASSERT_NE(var->lpvarValue, nullptr) << i;
    EXPECT_EQ(V_VT(var->lpvarValue), VT_I4) << i;
    EXPECT_EQ(V_I4(var->lpvarValue), kCodes[i].value) << i;
    codes->ReleaseVarDesc(var);
  }
}

}  // namespace
}  // namespace rlu
