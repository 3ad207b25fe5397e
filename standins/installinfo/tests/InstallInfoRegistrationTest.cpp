// RLDInstallInfo.dll registered with regsvr32 for channels of the test's own, and its objects
// created by ProgID in process, as a service manager finds them.
#include <gtest/gtest.h>
#include <objbase.h>

#include "InstallInfoIds.h"
#include "InstallPendingFlags.h"
#include "ProgramRun.h"
#include "RLDAgent_h.h"
#include "ScratchRegistry.h"
#include "com/AnsiText.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"
#include "com/Handles.h"
#include "com/ModulePath.h"

namespace rld {
namespace {

std::string DllPath() { return rlu::ThisModuleFolder() + "RLDInstallInfo.dll"; }

// regsvr32's exit code, or -1 when it could not be run or did not end within 60 s.
long Regsvr32(const std::string& arguments) {
  return rlu::test::RunProgram("regsvr32.exe /s " + arguments + " \"" + DllPath() + "\"");
}

HRESULT ClassOf(const std::string& channel, CLSID* clsid) {
  return ::CLSIDFromProgID(rlu::BstrFromAnsi(InstallInfoProgId(channel)).get(), clsid);
}

class InstallInfoRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(apartment_.result(), S_OK);
    first = "A" + rlu::test::UniqueFlavor();
    second = "B" + rlu::test::UniqueFlavor();
    list = "/i:\"" + first + "," + second + "\"";
    Regsvr32("/u /n " + list);  // what a killed run of this test may have left
  }
  void TearDown() override {
    Regsvr32("/u /n " + list);
    for (const std::string& channel : {first, second}) {
      ::RegDeleteKeyValueA(HKEY_CURRENT_USER, kInstallPendingKey, channel.c_str());
    }
  }

  const rlu::ComApartment apartment_;
  std::string first, second, list;
};

TEST_F(InstallInfoRegistrationTest, ListedChannelsAreCreatedByProgIdAndAnswerTheirFlags) {
  ASSERT_EQ(Regsvr32("/n " + list), 0);
  ASSERT_EQ(SetInstallPendingFlag(second, true), S_OK);
  for (const std::string& channel : {first, second}) {
    CLSID clsid{};
    ASSERT_EQ(ClassOf(channel, &clsid), S_OK) << channel;
    EXPECT_EQ(clsid, InstallInfoClsid(channel));
    rlu::ComPtr<IRLDInstallInfo> info;
    ASSERT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IRLDInstallInfo,
                                 info.put_void()),
              S_OK);
    rlu::Bstr name;
    ASSERT_EQ(info->GetChannel(name.put()), S_OK);
    EXPECT_EQ(rlu::AnsiFromBstr(name.get()).str(), channel);
    long pending = -1;
    EXPECT_EQ(info->IsInstallPending(&pending), S_OK);
    EXPECT_EQ(pending, channel == second ? 1 : 0) << channel;
  }
  // Nothing of ours runs for these channels: the service manager's first look finds nothing.
  rlu::ComPtr<IUnknown> running;
  EXPECT_NE(::GetActiveObject(InstallInfoClsid(first), nullptr, running.put()), S_OK);
}

TEST_F(InstallInfoRegistrationTest, UnregisteringRemovesTheListedChannelsOnly) {
  ASSERT_EQ(Regsvr32("/n " + list), 0);
  ASSERT_EQ(Regsvr32("/u /n /i:\"" + first + "\""), 0);
  CLSID clsid{};
  EXPECT_NE(ClassOf(first, &clsid), S_OK);
  EXPECT_EQ(ClassOf(second, &clsid), S_OK);
  EXPECT_NE(Regsvr32("/n /i:\"bad name\\x\""), 0) << "a list with a name that is no channel";
}

TEST_F(InstallInfoRegistrationTest, TheDllServesOnlyClassesRegisteredForItsChannels) {
  rlu::UniqueModule dll(::LoadLibraryA(DllPath().c_str()));
  ASSERT_TRUE(dll);
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  const auto getClassObject = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(::GetProcAddress(dll.get(), "DllGetClassObject")));
  ASSERT_NE(getClassObject, nullptr);
  rlu::ComPtr<IClassFactory> factory;
  // Not registered yet, then registered, then a stray key that borrows a channel's name.
  EXPECT_EQ(getClassObject(InstallInfoClsid(first), IID_IClassFactory, factory.put_void()),
            CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(Regsvr32("/n " + list), 0);
  EXPECT_EQ(getClassObject(InstallInfoClsid(first), IID_IClassFactory, factory.put_void()), S_OK);
  rlu::ComPtr<IRLDInstallInfo> info;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IRLDInstallInfo, info.put_void()), S_OK);
  rlu::ComPtr<IUnknown> outer(static_cast<IUnknown*>(info.get()));
  rlu::ComPtr<IUnknown> aggregated;
  EXPECT_EQ(factory->CreateInstance(outer.get(), IID_IUnknown, aggregated.put_void()),
            CLASS_E_NOAGGREGATION);

  const char kForeign[] = "{6B1D0E2A-58C4-4C7E-9D0B-2F4A1C3E5D71}";
  rlu::test::ScratchKey foreign(HKEY_LOCAL_MACHINE,
                                std::string("Software\\Classes\\CLSID\\") + kForeign);
  foreign.SetString("Channel", first);
  CLSID foreignClsid{};
  ASSERT_EQ(::CLSIDFromString(rlu::BstrFromAnsi(kForeign).get(), &foreignClsid), S_OK);
  EXPECT_EQ(getClassObject(foreignClsid, IID_IClassFactory, factory.put_void()),
            CLASS_E_CLASSNOTAVAILABLE);
}

// ProgIDs are registry key names, which ignore case; so does the class a channel is given, or two
// spellings of one channel would share their ProgIDs but not their class, and removing one would
// leave the other's class key behind without a ProgID leading to it.
TEST_F(InstallInfoRegistrationTest, TwoSpellingsOfAChannelAreOneClass) {
  std::string lower = first;
  for (char& c : lower) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
  ASSERT_NE(lower, first);
  ASSERT_EQ(Regsvr32("/n /i:\"" + first + "\""), 0);
  ASSERT_EQ(Regsvr32("/n /i:\"" + lower + "\""), 0);
  CLSID clsid{};
  ASSERT_EQ(ClassOf(first, &clsid), S_OK);
  EXPECT_EQ(clsid, InstallInfoClsid(first));

  ASSERT_EQ(Regsvr32("/u /n /i:\"" + lower + "\""), 0);
  EXPECT_NE(ClassOf(first, &clsid), S_OK);
  wchar_t text[40];
  ::StringFromGUID2(InstallInfoClsid(first), text, 40);
  const std::string key = "Software\\Classes\\CLSID\\" + rlu::AnsiFromWide(text, 38).str();
  rlu::UniqueRegKey left;
  EXPECT_NE(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, left.put()),
            ERROR_SUCCESS)
      << "left behind: " << key;
}

}  // namespace
}  // namespace rld
