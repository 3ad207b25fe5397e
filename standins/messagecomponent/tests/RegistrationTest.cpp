// regsvr32 registers and removes the message component's class, as an installer does.
#include <gtest/gtest.h>
#include <windows.h>

#include <objbase.h>

#include "MessageComponentSetup.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"
#include "services/MessageComponentInterfaces.h"

namespace rlm::test {
namespace {

// The DLL path registered for the class, or an empty string if there is none. It reads
// HKEY_LOCAL_MACHINE rather than the merged HKEY_CLASSES_ROOT, so a per-user registration cannot
// be mistaken for the machine-wide one.
std::string ServerOf(REFCLSID clsid) {
  wchar_t text[40];
  ::StringFromGUID2(clsid, text, 40);
  char clsidText[40] = {};
  ::WideCharToMultiByte(CP_ACP, 0, text, -1, clsidText, sizeof(clsidText), nullptr, nullptr);
  const std::string key =
      std::string("Software\\Classes\\CLSID\\") + clsidText + "\\InprocServer32";
  char path[MAX_PATH] = {};
  DWORD size = sizeof(path);
  // The null value name reads the key's default value, where COM looks for the server path.
  if (::RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path,
                     &size) != ERROR_SUCCESS) {
    return {};
  }
  return path;
}

TEST(MessageComponentRegistration, RegistersTheClassInProcessAndRemovesItAgain) {
  const rlu::ComApartment apartment;
  // Removing first gives a known start, so the registration found later must come from this test.
  ASSERT_EQ(RegisterMessageComponent(/*unregister=*/true), 0);
  EXPECT_EQ(ServerOf(rlu::kMessageComponentClsid), "");
  rlu::ComPtr<IRLMessageCenter> center;
  EXPECT_EQ(::CoCreateInstance(rlu::kMessageComponentClsid, nullptr, CLSCTX_INPROC_SERVER,
                               __uuidof(IRLMessageCenter), center.put_void()),
            REGDB_E_CLASSNOTREG);

  // Left registered: the set-up of the tests that create it.
  ASSERT_EQ(RegisterMessageComponent(), 0);
  EXPECT_EQ(ServerOf(rlu::kMessageComponentClsid), MessageComponentDllPath());
  ASSERT_EQ(::CoCreateInstance(rlu::kMessageComponentClsid, nullptr, CLSCTX_INPROC_SERVER,
                               __uuidof(IRLMessageCenter), center.put_void()),
            S_OK);
  long count = -1;
  // E_UNEXPECTED comes from the center's own check for a missing setup, so the call has reached a
  // live object that is not yet initialised.
  EXPECT_EQ(center->GetCount(&count), E_UNEXPECTED);
}

}  // namespace
}  // namespace rlm::test
