// regsvr32 against the built DLL. These tests leave the DLL registered: they are the set-up of
// the tests that create the classes through the registry.
#include <gtest/gtest.h>

#include "RLUServiceMgr_h.h"
#include "Regsvr32.h"
#include "TempDir.h"
#include "com/AnsiText.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"

namespace rlu {
namespace {

std::string Text(const char* key, const char* value = nullptr) {
  char buffer[512] = {};
  DWORD size = sizeof(buffer);
  if (::RegGetValueA(HKEY_CLASSES_ROOT, key, value, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS) {
    return "<missing>";
  }
  return buffer;
}

bool Exists(const std::string& key) {
  UniqueRegKey opened;
  return ::RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, opened.put()) ==
         ERROR_SUCCESS;
}

std::string Braced(REFGUID guid) {
  wchar_t text[40];
  ::StringFromGUID2(guid, text, 40);
  return AnsiFromWide(text, ::wcslen(text)).str();
}

struct ClassKeys {
  const CLSID* clsid;
  const char* progId;
  const char* progIdText;
  const char* clsidText;
};

const ClassKeys kClasses[] = {
    {&CLSID_CServiceManager, "RLDServiceMgr2003.ServiceManager2003", "ServiceManager 2003 Class",
     "ServiceManager 2003 Class"},
    {&CLSID_CServices, "RLDServiceMgr2003.Services2003", "Services 2003 Class", "Services Class"},
    {&CLSID_CService, "RLDServiceMgr2003.Service2003", "Service 2003 Class", "Service 2003 Class"},
};

TEST(Registration, WritesTheClassKeysAndTheTypeLibrary) {
  ASSERT_EQ(test::RunRegsvr32(false), 0);
  for (const ClassKeys& c : kClasses) {
    const std::string clsid = Braced(*c.clsid);
    const std::string versioned = std::string(c.progId) + ".1";
    const std::string clsidKey = "CLSID\\" + clsid;
    EXPECT_EQ(Text(c.progId), c.progIdText);
    EXPECT_EQ(Text(versioned.c_str()), c.progIdText);
    EXPECT_EQ(Text((std::string(c.progId) + "\\CLSID").c_str()), clsid);
    EXPECT_EQ(Text((versioned + "\\CLSID").c_str()), clsid);
    EXPECT_EQ(Text(clsidKey.c_str()), c.clsidText);
    EXPECT_EQ(Text((clsidKey + "\\ProgID").c_str()), versioned);
    EXPECT_EQ(Text((clsidKey + "\\VersionIndependentProgID").c_str()), c.progId);
    EXPECT_EQ(Text((clsidKey + "\\InprocServer32").c_str()), test::ServiceManagerDllPath());
    EXPECT_EQ(Text((clsidKey + "\\InprocServer32").c_str(), "ThreadingModel"), "both");
  }
  EXPECT_TRUE(Exists("TypeLib\\" + Braced(LIBID_SERVICEMGR2003Lib) + "\\1.0"));
}

TEST(Registration, UnregisterRemovesOnlyTheClassesOwnKeys) {
  ASSERT_EQ(test::RunRegsvr32(false), 0);
  ASSERT_EQ(test::RunRegsvr32(true), 0);
  for (const ClassKeys& c : kClasses) {
    EXPECT_FALSE(Exists(c.progId)) << c.progId;
    EXPECT_FALSE(Exists(std::string(c.progId) + ".1")) << c.progId;
    EXPECT_FALSE(Exists("CLSID\\" + Braced(*c.clsid))) << c.progId;
  }
  EXPECT_TRUE(Exists("CLSID"));
  EXPECT_TRUE(Exists("CLSID\\{00000300-0000-0000-C000-000000000046}"));  // StdOleLink, not ours
  EXPECT_FALSE(Exists("TypeLib\\" + Braced(LIBID_SERVICEMGR2003Lib) + "\\1.0\\409\\win64"));
  EXPECT_EQ(test::RunRegsvr32(true), 0) << "nothing left to remove is no error";

  ASSERT_EQ(test::RunRegsvr32(false), 0) << "left registered for the tests that need it";
}

// Registered from a folder whose name the ANSI code page cannot carry, the module path reaches
// InprocServer32 unchanged, and COM loads the DLL from there.
TEST(Registration, RegistersAndWorksFromAFolderInAnyLanguage) {
  test::TempDir temp;
  const std::wstring folder =
      WideFromAnsi(temp.path()) + L"\u66f4\u65b0 \u0395\u03bb\u03bb\u03ac\u03b4\u03b1\\";
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring dll = folder + L"RLUServiceMgr.dll";
  ASSERT_TRUE(::CopyFileW(WideFromAnsi(test::ServiceManagerDllPath()).c_str(), dll.c_str(), TRUE));
  const std::wstring store = folder + L"RLUChannel.dll";
  ASSERT_TRUE(::CopyFileW(WideFromAnsi(ThisModuleFolder() + "RLUChannel.dll").c_str(),
                          store.c_str(), TRUE));

  ASSERT_EQ(test::RunProgram(L"regsvr32.exe /s \"" + dll + L"\""), 0);
  const std::wstring key =
      L"CLSID\\" + WideFromAnsi(Braced(CLSID_CServiceManager)) + L"\\InprocServer32";
  wchar_t registered[MAX_PATH * 2] = {};
  DWORD size = sizeof(registered);
  ASSERT_EQ(::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                           registered, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(registered), dll);

  {
    const ComApartment apartment;
    ASSERT_EQ(apartment.result(), S_OK);
    ComPtr<IServiceManager2> manager;
    EXPECT_EQ(::CoCreateInstance(CLSID_CServiceManager, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IServiceManager2, manager.put_void()),
              S_OK);
    EXPECT_NE(::GetModuleHandleW(dll.c_str()), nullptr) << "loaded from the registered folder";
  }
  // The module loaded the channel store from beside itself and keeps it for the life of the
  // process; once COM has let the module go, the test lets go of the store so its file can go.
  if (!::GetModuleHandleW(dll.c_str())) {
    if (HMODULE left = ::GetModuleHandleW(store.c_str())) ::FreeLibrary(left);
  }

  EXPECT_EQ(test::RunProgram(L"regsvr32.exe /s /u \"" + dll + L"\""), 0);
  ASSERT_EQ(test::RunRegsvr32(false), 0) << "left registered for the tests that need it";
  // The temporary folder's own clean-up goes by ANSI names, which cannot reach this one.
  ::DeleteFileW(dll.c_str());
  ::DeleteFileW(store.c_str());
  EXPECT_TRUE(::RemoveDirectoryW(folder.c_str()));
}

}  // namespace
}  // namespace rlu
