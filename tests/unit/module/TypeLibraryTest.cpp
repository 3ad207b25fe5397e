/*
 * Pins the binary contract of the embedded type library: its identity, the order of its entries,
 * and the names, ids and vtable slots of its interfaces. SetUp opens the library from the DLL's
 * path, info() fetches one type by GUID, and expectMembers() walks the functions of a custom
 * interface against an expected list. Descriptors handed out by the type library are given back
 * through the matching Release call on the object they came from, after their last use.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <oleauto.h>

#include <string>
#include <vector>

#include "LoadedModule.h"
#include "RLUServiceMgr_h.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"

namespace rlu {
namespace {

// One expected function. Its place in the list matters as much as its fields, since the index
// gives both the slot and the member id.
struct Member {
  const wchar_t* name;
  INVOKEKIND kind;
};

// The type library embedded in the DLL, read back as clients see it.
class TypeLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::wstring path(dll_.path().begin(), dll_.path().end());
    // REGKIND_NONE loads the library without registering it, so the test leaves the machine's
    // registry as it was.
    ASSERT_EQ(::LoadTypeLibEx(path.c_str(), REGKIND_NONE, library_.put()), S_OK);
  }

  ComPtr<ITypeInfo> info(REFGUID guid) {
    ComPtr<ITypeInfo> result;
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // After a failed lookup the caller gets the pointer as it stands.
    EXPECT_EQ(library_->GetTypeInfoOfGuid(guid, result.put()), S_OK);
    return result;
  }
  static std::wstring Name(ITypeInfo* info, MEMBERID id, std::wstring* doc = nullptr) {
    Bstr name, text;
    info->GetDocumentation(id, name.put(), text.put(), nullptr, nullptr);
    // A null BSTR is a valid way to say "empty string", but building a std::wstring from a null
    // pointer is undefined, so null is turned into L"" here and for the name below.
    if (doc) *doc = text.null() ? L"" : text.get();
    return name.null() ? L"" : name.get();
  }

  // Checks the functions of a custom interface: names, kinds, vtable slots after `firstSlot`
  // and member ids, which count functions up from `firstId`; a property's put takes the id of
  // its get.
  void expectMembers(REFIID iid, const std::vector<Member>& expected, int firstSlot,
                     MEMBERID firstId) {
    ComPtr<ITypeInfo> type = info(iid);
    TYPEATTR* attr = nullptr;
    // A failed ASSERT leaves only this helper; the calling test goes on with its next statement.
    ASSERT_EQ(type->GetTypeAttr(&attr), S_OK);
    // cFuncs counts the interface's own functions and not inherited ones, so IServiceManager2 is
    // expected to have one.
    EXPECT_EQ(attr->cFuncs, expected.size());
    // A dual interface would be reported as TKIND_DISPATCH. Together with the flag check below,
    // this holds the interface to a plain vtable one that is not marked for Automation.
    EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
    EXPECT_EQ(
        attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE), 0);
    type->ReleaseTypeAttr(attr);

    // The id given to the previous function, which a put right after its get has to repeat.
    MEMBERID getId = 0;
    std::wstring previous;
    for (UINT i = 0; i < expected.size(); ++i) {
      FUNCDESC* func = nullptr;
      ASSERT_EQ(type->GetFuncDesc(i, &func), S_OK);
      const std::wstring name = Name(type.get(), func->memid);
      // A put shares an id only when the entry just before it has the same name. SetService in
      // IService is a put that follows Hidden, so it is numbered by its own index, 10, as
      // 0x6001000A.
      const bool putOfGet = expected[i].kind == INVOKE_PROPERTYPUT && previous == expected[i].name;
      // The index also counts puts, so a shared id leaves a gap. In IServiceManager the
      // AlwaysUpdate get at index 17 has id 0x60010011, its put at 18 repeats 0x60010011, and the
      // next get at 19 has 0x60010013.
      const MEMBERID id = putOfGet ? getId : firstId + static_cast<MEMBERID>(i);
      getId = id;
      EXPECT_EQ(name, expected[i].name) << "function " << i;
      EXPECT_EQ(func->invkind, expected[i].kind) << "function " << i;
      EXPECT_EQ(func->memid, id) << "function " << i;
      // oVft is a byte offset, so the expected value depends on the pointer size: slot 3 is 12
      // with 4-byte pointers and 24 with 8-byte ones.
      EXPECT_EQ(func->oVft, static_cast<SHORT>((firstSlot + i) * sizeof(void*)))
          << "function " << i;
      // The return type as declared. A custom interface shows the HRESULT itself, with any retval
      // left among the parameters.
      EXPECT_EQ(func->elemdescFunc.tdesc.vt, VT_HRESULT) << "function " << i;
      previous = expected[i].name;
      type->ReleaseFuncDesc(func);
    }
  }

  test::LoadedModule dll_;
  ComPtr<ITypeLib> library_;
};

TEST_F(TypeLibraryTest, LibraryAttributesAndEntryOrder) {
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(library_->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, LIBID_SERVICEMGR2003Lib);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  EXPECT_EQ(attr->lcid, 1033u);
  library_->ReleaseTLibAttr(attr);

  Bstr name, doc;
  // Index -1 asks for the documentation of the library itself instead of one of its types.
  ASSERT_EQ(library_->GetDocumentation(-1, name.put(), doc.put(), nullptr, nullptr), S_OK);
  EXPECT_STREQ(name.get(), L"SERVICEMGR2003Lib");
  EXPECT_STREQ(doc.get(), L"Brenik ServiceMgr 12.0 Type Library  2003");

  // The rows are compared by index, so moving a declaration within the library fails the test even
  // when nothing else about it changes.
  struct Entry {
    const wchar_t* name;
    TYPEKIND kind;
    const wchar_t* help;
  } entries[] = {
      {L"IChannelEvents", TKIND_DISPATCH, L"IChannel Event Interface"},
      {L"CServiceManager", TKIND_COCLASS, L"ServiceManager Class"},
      {L"IServiceManager2", TKIND_INTERFACE, L"Brenik IServiceManager2 Interface 2018"},
      {L"IServiceManager", TKIND_INTERFACE, L"Brenik IServiceManager Interface 2003"},
      {L"IServices", TKIND_INTERFACE, L"Brenik IServices Interface 2003"},
      {L"IService", TKIND_INTERFACE, L"Brenik IService Interface 2003"},
      {L"CServices", TKIND_COCLASS, L"Services Class"},
      {L"CService", TKIND_COCLASS, L"Service Class"},
      {L"RLUServiceMgrResult", TKIND_ENUM, L"Brenik ServiceMgr result codes"},
  };
  // ASSERT, because the loop below takes its indexes from the table and needs the library to have
  // as many types.
  ASSERT_EQ(library_->GetTypeInfoCount(), std::size(entries));
  for (UINT i = 0; i < std::size(entries); ++i) {
    Bstr entryName, entryHelp;
    ASSERT_EQ(library_->GetDocumentation(i, entryName.put(), entryHelp.put(), nullptr, nullptr),
              S_OK);
    TYPEKIND kind;
    ASSERT_EQ(library_->GetTypeInfoType(i, &kind), S_OK);
    EXPECT_STREQ(entryName.get(), entries[i].name) << i;
    EXPECT_STREQ(entryHelp.get(), entries[i].help) << i;
    EXPECT_EQ(kind, entries[i].kind) << i;
  }
}

TEST_F(TypeLibraryTest, ServiceManagerInterfaces) {
  // The starting slot 3 skips the three functions of IUnknown. Inserting, removing or moving a row
  // shifts the slots of the functions after it, which breaks clients compiled against the old
  // layout.
  expectMembers(IID_IServiceManager,
                {{L"Services", INVOKE_FUNC},
                 {L"Initialize", INVOKE_FUNC},
                 {L"InstallPending", INVOKE_FUNC},
                 {L"ChannelDownloadDir", INVOKE_FUNC},
                 {L"error", INVOKE_FUNC},
                 {L"LockChannel", INVOKE_FUNC},
                 {L"UnlockChannel", INVOKE_FUNC},
                 {L"GetLastUpdate", INVOKE_FUNC},
                 {L"GetHTMLDescriptionFile", INVOKE_FUNC},
                 {L"SetHTMLDescriptionFile", INVOKE_FUNC},
                 {L"LockDirectory", INVOKE_FUNC},
                 {L"UnlockDirectory", INVOKE_FUNC},
                 {L"NewData", INVOKE_FUNC},
                 {L"ResetChannel", INVOKE_FUNC},
                 {L"ApplicationExit", INVOKE_FUNC},
                 {L"Install", INVOKE_FUNC},
                 {L"Edition", INVOKE_FUNC},
                 {L"AlwaysUpdate", INVOKE_PROPERTYGET},
                 {L"AlwaysUpdate", INVOKE_PROPERTYPUT},
                 {L"BackgroundDownloadEnabled", INVOKE_PROPERTYGET},
                 {L"BackgroundDownloadEnabled", INVOKE_PROPERTYPUT},
                 {L"UpdateNow", INVOKE_FUNC},
                 {L"CancelUpdates", INVOKE_FUNC},
                 {L"CommitBackgroundState", INVOKE_FUNC},
                 {L"GoodbyKiss", INVOKE_FUNC},
                 {L"CommitService", INVOKE_FUNC},
                 {L"UpdateNowBusy", INVOKE_FUNC},
                 {L"ComponentDir", INVOKE_FUNC},
                 {L"GetSharedDownloadDir", INVOKE_FUNC},
                 {L"SetSharedDownloadDir", INVOKE_FUNC},
                 {L"DisplayName", INVOKE_PROPERTYGET},
                 {L"DisplayName", INVOKE_PROPERTYPUT},
                 {L"IsBackgroundDownloadPermitted", INVOKE_FUNC},
                 {L"BackgroundDownloadPermitted", INVOKE_FUNC},
                 {L"GetChannelNameByIndex", INVOKE_FUNC},
                 {L"ApplicationStart", INVOKE_FUNC},
                 {L"GetAgentVer", INVOKE_FUNC},
                 {L"GetAgentStatus", INVOKE_FUNC},
                 {L"InitializeVFP", INVOKE_FUNC},
                 {L"InitializeChannels", INVOKE_FUNC},
                 {L"InstallOfflineChannel", INVOKE_FUNC}},
                3, 0x60010000);
  // Slots continue after IUnknown's 3 functions and the 41 of IServiceManager, so this function is
  // in slot 44, at offset 352 with 8-byte pointers. Its ids start from a base of their own.
  expectMembers(IID_IServiceManager2, {{L"IsInstallPendingForCommonFiles", INVOKE_FUNC}}, 3 + 41,
                0x60020000);

  ComPtr<ITypeInfo> manager = info(IID_IServiceManager);
  std::wstring help;
  // Id 0x60010004 is index 4 in the list above. The member's name is lower case although its help
  // text says Error, and both spellings are pinned.
  EXPECT_EQ(Name(manager.get(), 0x60010004, &help), L"error");
  EXPECT_EQ(help, L"method Error");
  FUNCDESC* byIndex = nullptr;
  // Index 34 counts gets and puts separately. Here too the help text names the method differently
  // from the member itself.
  ASSERT_EQ(manager->GetFuncDesc(34, &byIndex), S_OK);
  EXPECT_EQ(Name(manager.get(), byIndex->memid, &help), L"GetChannelNameByIndex");
  EXPECT_EQ(help, L"method ChannelNameByIndex");
  manager->ReleaseFuncDesc(byIndex);
}

TEST_F(TypeLibraryTest, ServicesInterfaces) {
  expectMembers(IID_IServices,
                {{L"Count", INVOKE_FUNC},
                 {L"Initialize", INVOKE_FUNC},
                 {L"GetService", INVOKE_FUNC},
                 {L"GetServiceByIndex", INVOKE_FUNC},
                 {L"CommitBackgroundServices", INVOKE_FUNC},
                 {L"CommitForegroundServices", INVOKE_FUNC},
                 {L"ReloadServices", INVOKE_FUNC},
                 {L"GetHttpFishingURL", INVOKE_FUNC},
                 {L"GetHttpsFishingURL", INVOKE_FUNC}},
                3, 0x60010000);
  expectMembers(IID_IService,
                {{L"Name", INVOKE_PROPERTYGET},
                 {L"ForegroundDownloadEnabled", INVOKE_PROPERTYGET},
                 {L"ForegroundDownloadEnabled", INVOKE_PROPERTYPUT},
                 {L"BackgroundDownloadEnabled", INVOKE_PROPERTYGET},
                 {L"BackgroundDownloadEnabled", INVOKE_PROPERTYPUT},
                 {L"LastUpdate", INVOKE_PROPERTYGET},
                 {L"Active", INVOKE_PROPERTYGET},
                 {L"Active", INVOKE_PROPERTYPUT},
                 {L"Hidden", INVOKE_PROPERTYGET},
                 {L"Hidden", INVOKE_PROPERTYPUT},
                 {L"SetService", INVOKE_PROPERTYPUT},
                 {L"HTMLDescriptionFile", INVOKE_PROPERTYGET},
                 {L"HTMLDescriptionFile", INVOKE_PROPERTYPUT},
                 {L"GetHTMLPath", INVOKE_FUNC},
                 {L"AlwaysUpdate", INVOKE_PROPERTYGET},
                 {L"AlwaysUpdate", INVOKE_PROPERTYPUT}},
                3, 0x60010000);
}

TEST_F(TypeLibraryTest, ChannelEventsAreDispids1To6) {
  ComPtr<ITypeInfo> events = info(DIID_IChannelEvents);
  const wchar_t* names[] = {
      L"ChannelStatus",          L"ChannelUpToDate", L"ChannelDownloadComplete",
      L"ChannelInstallComplete", L"ChannelError",    L"ChannelUpdatesComplete"};
  // These ids are the dispids an event sink receives, so names are looked up by id and not by
  // position; id 1 matches names[0].
  for (MEMBERID id = 1; id <= 6; ++id) {
    EXPECT_EQ(Name(events.get(), id), names[id - 1]) << id;
  }
}

TEST_F(TypeLibraryTest, ServiceManagerClassImplementsAndSources) {
  ComPtr<ITypeInfo> coclass = info(CLSID_CServiceManager);
  // Both order and flags are checked: IServiceManager2 is listed first, yet IServiceManager is the
  // default interface. FSOURCE marks the events as calls the class makes to its clients.
  struct Implemented {
    const GUID* iid;
    INT flags;
  } expected[] = {
      {&IID_IServiceManager2, 0},
      {&IID_IServiceManager, IMPLTYPEFLAG_FDEFAULT},
      {&DIID_IChannelEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
  };
  for (UINT i = 0; i < std::size(expected); ++i) {
    HREFTYPE ref;
    // An implemented interface is reached in two steps: its index gives a reference handle, which
    // the same type info then resolves.
    ASSERT_EQ(coclass->GetRefTypeOfImplType(i, &ref), S_OK);
    ComPtr<ITypeInfo> implemented;
    ASSERT_EQ(coclass->GetRefTypeInfo(ref, implemented.put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(implemented->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, *expected[i].iid) << i;
    // Released before the next ASSERT, whose failure would leave the function with the descriptor
    // still held.
    implemented->ReleaseTypeAttr(attr);
    // Starts at -1 so that a value never written can't pass for the expected 0.
    INT flags = -1;
    ASSERT_EQ(coclass->GetImplTypeFlags(i, &flags), S_OK);
    EXPECT_EQ(flags, expected[i].flags) << i;
  }
}

}  // namespace
}  // namespace rlu
