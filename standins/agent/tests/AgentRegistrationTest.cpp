// RLDAgent.exe /RegServer and /UnregServer, its version resource and its command line. These
// tests leave the agent registered: they are the set-up of the tests that start it through COM.
#include <windows.h>

#include <gtest/gtest.h>
#include <oleauto.h>

#include "AgentProgram.h"
#include "RLDAgent_h.h"
#include "TempDir.h"
#include "com/AnsiText.h"
#include "com/ComPtr.h"

namespace rld {
namespace {

// The registry form of a GUID: 38 characters with the braces, so 40 leaves room for the
// terminator.
std::string Braced(REFGUID guid) {
  wchar_t text[40];
  ::StringFromGUID2(guid, text, 40);
  return rlu::AnsiFromWide(text, ::wcslen(text)).str();
}

// Reads a string from the machine-wide classes; a null name means the key's default value. Any
// failed read gives "<missing>", including a value of another type or one too long for the buffer.
std::string Value(const std::string& key, const char* name = nullptr) {
  char buffer[512] = {};
  DWORD size = sizeof(buffer);
  const std::string path = "Software\\Classes\\" + key;
  if (::RegGetValueA(HKEY_LOCAL_MACHINE, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer,
                     &size) != ERROR_SUCCESS) {
    return "<missing>";
  }
  return buffer;
}

struct AgentClassKeys {
  const CLSID* clsid;
  const char* progId;
};
// The ProgIDs are without a version; the tests append ".1" for the versioned form.
const AgentClassKeys kClasses[] = {{&CLSID_RLDAgent, "RLDAgent2003.RLDAgent"},
                                   {&CLSID_ChNotify, "RLDAgent2003.ChNotify"}};

TEST(AgentRegistration, WritesTheLocalServerTheProgIdsAndTheTypeLibrary) {
  ASSERT_EQ(test::RunAgent("/RegServer"), 0);
  for (const AgentClassKeys& c : kClasses) {
    const std::string clsidKey = "CLSID\\" + Braced(*c.clsid);
    // The path is registered in quotes, so a folder name with spaces is not split.
    EXPECT_EQ(Value(clsidKey + "\\LocalServer32"), "\"" + test::AgentPath() + "\"");
    EXPECT_EQ(Value(clsidKey + "\\ProgID"), std::string(c.progId) + ".1");
    EXPECT_EQ(Value(std::string(c.progId) + "\\CLSID"), Braced(*c.clsid));
    EXPECT_EQ(Value(std::string(c.progId) + ".1\\CLSID"), Braced(*c.clsid));
  }
  // The library describes the events with the types the service manager decodes them by.
  rlu::ComPtr<ITypeLib> library;
  ASSERT_EQ(::LoadRegTypeLib(LIBID_RLDAGENT2003Lib, 1, 0, LOCALE_USER_DEFAULT, library.put()),
            S_OK);
  rlu::ComPtr<ITypeInfo> events;
  ASSERT_EQ(library->GetTypeInfoOfGuid(DIID__IChNotifyEvents, events.put()), S_OK);
  // `index` is the function's position in the interface and `id` its dispatch id: position 0 is
  // event 1 with a text, a number and a text, position 1 is event 2 with one text.
  const struct {
    UINT index;
    MEMBERID id;
    std::vector<VARTYPE> params;
  } kEvents[] = {{0, 1, {VT_BSTR, VT_I4, VT_BSTR}}, {1, 2, {VT_BSTR}}};
  for (const auto& e : kEvents) {
    FUNCDESC* desc = nullptr;
    ASSERT_EQ(events->GetFuncDesc(e.index, &desc), S_OK);
    EXPECT_EQ(desc->memid, e.id);
    std::vector<VARTYPE> params;
    for (SHORT i = 0; i < desc->cParams; ++i) params.push_back(desc->lprgelemdescParam[i].tdesc.vt);
    EXPECT_EQ(params, e.params) << e.id;
    // The description belongs to the type info and has to go back to it.
    events->ReleaseFuncDesc(desc);
  }
  // Registering the library is what lets COM marshal the custom interfaces between processes.
  for (REFIID iid : {IID_IRLDAgent, IID_IChNotify, IID_IRLDInstallInfo}) {
    EXPECT_EQ(Value("Interface\\" + Braced(iid) + "\\ProxyStubClsid32"),
              "{00020424-0000-0000-C000-000000000046}");
  }
}

TEST(AgentRegistration, UnregisterRemovesTheClassesAndTheLibrary) {
  ASSERT_EQ(test::RunAgent("/RegServer"), 0);
  // The switch is also taken with a dash and in lower case.
  ASSERT_EQ(test::RunAgent("-unregserver"), 0);
  for (const AgentClassKeys& c : kClasses) {
    EXPECT_EQ(Value("CLSID\\" + Braced(*c.clsid)), "<missing>");
    EXPECT_EQ(Value(c.progId), "<missing>");
  }
  rlu::ComPtr<ITypeLib> library;
  EXPECT_NE(::LoadRegTypeLib(LIBID_RLDAGENT2003Lib, 1, 0, LOCALE_USER_DEFAULT, library.put()),
            S_OK);
  EXPECT_EQ(Value("TypeLib\\" + Braced(LIBID_RLDAGENT2003Lib) + "\\1.0"), "<missing>");
  // The event interface is checked here as well, as the library's registration covers it too.
  for (REFIID iid : {IID_IRLDAgent, IID_IChNotify, IID_IRLDInstallInfo, DIID__IChNotifyEvents}) {
    EXPECT_EQ(Value("Interface\\" + Braced(iid)), "<missing>") << Braced(iid);
  }
  EXPECT_EQ(test::RunAgent("/UnregServer"), 0) << "a second removal finds nothing to do";

  // Restores what the test took away; without it the tests that activate the agent through COM
  // would find no class.
  ASSERT_EQ(test::RunAgent("/RegServer"), 0) << "left registered for the tests that need it";
}

TEST(AgentProgram, CarriesItsVersionResource) {
  const std::string path = test::AgentPath();
  DWORD ignored = 0;
  // A size of 0 means that the file has no version resource.
  const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(::GetFileVersionInfoA(path.c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // `fixed` points into `data`, so the buffer must outlive the checks.
  ASSERT_TRUE(::VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // Each DWORD packs two parts, the higher one in the upper 16 bits: 12.0 is 0x000C0000 and 3004.7
  // is 0x0BBC0007.
  EXPECT_EQ(fixed->dwFileVersionMS, (12u << 16) | 0u);
  EXPECT_EQ(fixed->dwFileVersionLS, (3004u << 16) | 7u);
}

// The exit code tells the two failures apart: 2 for a command line that is not understood, 1 for a
// scenario that cannot be used.
TEST(AgentProgram, RefusesUnknownArgumentsAndChecksScenarios) {
  EXPECT_EQ(test::RunAgent("/Bogus"), 2);
  EXPECT_EQ(test::RunAgent("/Scenario"), 2) << "a switch without its path";
  rlu::test::TempDir dir;
  ASSERT_TRUE(
      rlu::test::WriteFileText(dir.file("good.scenario"), "[AgentInstall]\nresult E_FAIL\n"));
  // A result line without a value is the error here.
  ASSERT_TRUE(rlu::test::WriteFileText(dir.file("bad.scenario"), "[AgentInstall]\nresult\n"));
  EXPECT_EQ(test::RunAgent("/Check \"" + dir.file("good.scenario") + "\""), 0);
  EXPECT_EQ(test::RunAgent("/Check \"" + dir.file("bad.scenario") + "\""), 1);
  // A file that does not exist gives the same code as one that does not parse.
  EXPECT_EQ(test::RunAgent("/Check \"" + dir.file("missing.scenario") + "\""), 1);
}

}  // namespace
}  // namespace rld
