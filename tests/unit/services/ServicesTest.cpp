// The services collection through IServices: loading, lookups, commits and probe URLs.
#include <gtest/gtest.h>

#include <string>

#include "ServicesFixture.h"
#include "com/ComPtr.h"
#include "services/CServices.h"

namespace rlu::test {
namespace {

// Drives the collection with a real guide file on disk and a fake store that records writes and
// can be told to refuse some. SetUp creates the collection but does not initialize it, so a test
// writes its guide first and then calls Initialize, which loads the guide and writes its channels
// to the store. Lookups then hand out services bound to elements of the loaded document, commits
// write their flags to the store, and ReloadServices replaces the document. Tests that look at the
// writes of a commit clear the load's writes first.
class ServicesTest : public ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    ASSERT_EQ(CServices::CreateWithDependencies(Dependencies(), nullptr, IID_IServices,
                                                services_.put_void()),
              S_OK);
  }

  // New channels have no last update yet, so a first load answers the store's "not found" for
  // them: a success, though not S_OK.
  HRESULT Initialize(const std::string& appPath = kAppPath) {
    const Bstr flavor = BstrFromAnsi(flavor_);
    const Bstr app = BstrFromAnsi(appPath);
    return services_->Initialize(kVersion, flavor.get(), app.get());
  }
  // Starts at -1, so a Count that succeeds without writing its result doesn't pass for an empty
  // collection.
  long Count() {
    long count = -1;
    EXPECT_EQ(services_->Count(&count), S_OK);
    return count;
  }
  static std::wstring Name(IService* service) {
    Bstr name;
    EXPECT_EQ(service->get_Name(name.put()), S_OK);
    return Text(name);
  }

  // Belongs to the derived class, so it is released before the base fixture's store, message
  // component and COM apartment are destroyed.
  ComPtr<IServices> services_;
};

// Before a load, lookups fail, while a commit and the probe URLs succeed with nothing to show: no
// writes and a null string.
TEST_F(ServicesTest, HoldsNothingBeforeInitialize) {
  EXPECT_EQ(Count(), 0);
  ComPtr<IService> service;
  EXPECT_EQ(services_->GetServiceByIndex(0, service.put()), E_FAIL);
  EXPECT_FALSE(service);
  const Bstr name(L"Weather");
  EXPECT_EQ(services_->GetService(name.get(), service.put()), E_FAIL);
  EXPECT_EQ(services_->CommitBackgroundServices(), S_OK);
  EXPECT_TRUE(store_.writes.empty());
  Bstr url;
  EXPECT_EQ(services_->GetHttpFishingURL(url.put()), S_OK);
  EXPECT_TRUE(url.null());
  // Without a data path there is no guide to look for, wherever the process stands.
  EXPECT_EQ(services_->ReloadServices(), E_FAIL);
  EXPECT_EQ(services_->Count(nullptr), E_POINTER);
  EXPECT_EQ(services_->GetServiceByIndex(0, nullptr), E_POINTER);
}

// The interface answers S_FALSE, not an error, for an interface without error info.
TEST_F(ServicesTest, AnswersErrorInfoForIServicesOnly) {
  ComPtr<ISupportErrorInfo> errorInfo;
  ASSERT_EQ(services_.as(&errorInfo), S_OK);
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IServices), S_OK);
  EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IService), S_FALSE);
}

TEST_F(ServicesTest, GuideThatCannotBeUsedLeavesTheCollectionEmpty) {
  struct Case {
    const char* what;
    // No value means that there is no file at all, which is a different case from an empty file.
    std::optional<std::string> guide;
  };
  const Case cases[] = {
      {"no guide", std::nullopt},
      {"not well-formed", "<SERVICEGUIDE><SERVICE NAME=\"A\"></SERVICEGUIDE"},
      {"no SERVICE element", "<SERVICEGUIDE><CHANNEL NAME=\"A\"/></SERVICEGUIDE>"},
      {"empty file", ""},
  };
  // One collection serves all cases. A failed load leaves no document behind, so each Initialize
  // tries the guide again. The file is deleted first so that no case can read an earlier one's
  // guide.
  for (const Case& c : cases) {
    ::DeleteFileA(GuidePath().c_str());
    if (c.guide) {
      ASSERT_TRUE(WriteFileText(GuidePath(), *c.guide)) << c.what;
    }
    EXPECT_EQ(Initialize(), E_FAIL) << c.what;
    EXPECT_EQ(Count(), 0) << c.what;
    ComPtr<IService> service;
    EXPECT_EQ(services_->GetServiceByIndex(0, service.put()), E_FAIL) << c.what;
  }
  // Checked once after the loop: none of the unusable guides may have caused a write.
  EXPECT_TRUE(store_.writes.empty());
}

// Each text needs room for its closing NUL: "C:\" and 257 more characters make 260 and are
// refused, while 256 more make 259 and fit.
TEST_F(ServicesTest, InitializeRefusesTextsThatDoNotFitItsFields) {
  WriteGuide("<SERVICE NAME=\"A\" TARGET=\"t\"/>");
  const std::wstring flavor(flavor_.begin(), flavor_.end());
  const std::wstring app = L"C:\\App\\";
  struct Case {
    const char* what;
    std::wstring flavor;
    std::wstring appPath;
    HRESULT expected;
    // Defaults to 0, so only the case that loads has to name a count.
    long count = 0;
  };
  // The case that succeeds must stay last. The others expect an empty collection and no writes,
  // and once a document is loaded a further Initialize would keep it.
  const Case cases[] = {
      {"flavor of 260 characters", std::wstring(260, L'f'), app, E_INVALIDARG},
      {"application path of 260 characters", flavor, L"C:\\" + std::wstring(257, L'a'),
       E_INVALIDARG},
      {"flavor with a NUL inside", flavor + std::wstring(1, L'\0') + L"x", app, E_INVALIDARG},
      // Fits the field, but names no installed product: no data path, so no guide.
      {"flavor of 32 characters", std::wstring(32, L'f'), app, E_FAIL},
      // The longest path that fits.
      {"application path of 259 characters", flavor, L"C:\\" + std::wstring(256, L'a'), S_OK, 1},
  };
  for (const Case& c : cases) {
    // Built from pointer and length, because a string taken up to its first NUL would lose the
    // part that the third case is about.
    const Bstr flavorText(c.flavor.data(), static_cast<UINT>(c.flavor.size()));
    const Bstr appText(c.appPath.data(), static_cast<UINT>(c.appPath.size()));
    EXPECT_EQ(services_->Initialize(kVersion, flavorText.get(), appText.get()), c.expected)
        << c.what;
    EXPECT_EQ(Count(), c.count) << c.what;
    // Left out for the loading case, which does write its channel.
    if (c.count == 0) {
      EXPECT_TRUE(store_.writes.empty()) << c.what;
    }
  }
}

// The whole name has to match apart from case: "Patc" and "Patch " find nothing. Folding also
// covers letters outside ASCII, as the Ärger element shows.
TEST_F(ServicesTest, FindsServicesByNameWithoutRegardToCase) {
  WriteGuide(
      "<SERVICE NAME=\"Weather\" TARGET=\"t\" DESCRIPTION=\"first\"/>\n"
      "<SERVICE NAME=\"Patch\" TARGET=\"t\"/>\n"
      "<SERVICE NAME=\"WEATHER\" TARGET=\"t\" DESCRIPTION=\"second\"/>\n"
      "<SERVICE NAME=\"&#xC4;rger\" TARGET=\"t\"/>\n");
  ASSERT_TRUE(SUCCEEDED(Initialize()));
  ASSERT_EQ(Count(), 4);
  struct Case {
    const wchar_t* asked;
    HRESULT expected;
    const wchar_t* found;
  };
  // A hex escape in C++ runs on through every hex digit that follows. It ends correctly here only
  // because R and r are not hex digits; a name going on with a to f would need a split literal.
  const Case cases[] = {
      {L"PATCH", S_OK, L"Patch"},           {L"patch", S_OK, L"Patch"},
      {L"weather", S_OK, L"Weather"},  // the first of the two in document order
      {L"\x00e4RGER", S_OK, L"\x00c4rger"}, {L"Patc", E_FAIL, nullptr},
      {L"Patch ", E_FAIL, nullptr},         {L"", E_FAIL, nullptr},
      {nullptr, E_FAIL, nullptr},
  };
  for (const Case& c : cases) {
    // A null or empty name is an ordinary miss with E_FAIL, not a case of its own.
    const Bstr asked(c.asked);
    ComPtr<IService> service;
    EXPECT_EQ(services_->GetService(asked.get(), service.put()), c.expected) << Text(asked);
    if (c.found) {
      ASSERT_TRUE(service);
      EXPECT_EQ(Name(service.get()), c.found);
    } else {
      EXPECT_FALSE(service);
    }
  }
}

// The out parameter works both ways: given null the collection creates a service, given an
// existing one it binds that object to the element found.
TEST_F(ServicesTest, RebindsTheServiceObjectTheCallerPasses) {
  WriteGuide("<SERVICE NAME=\"A\" TARGET=\"t\"/><SERVICE NAME=\"B\" TARGET=\"t\"/>");
  ASSERT_TRUE(SUCCEEDED(Initialize()));
  ComPtr<IService> service;
  ASSERT_EQ(services_->GetServiceByIndex(0, service.put()), S_OK);
  IService* const passed = service.get();
  // Release returns the count that remains, so adding and dropping one reference reads the current
  // count without changing it.
  const auto references = [passed] {
    passed->AddRef();
    return passed->Release();
  };
  const ULONG held = references();
  IService* inOut = passed;
  // The pointer stays the same, but the object behind it now answers for B. Other holders of that
  // object would see the change as well.
  EXPECT_EQ(services_->GetServiceByIndex(1, &inOut), S_OK);
  EXPECT_EQ(inOut, passed);
  EXPECT_EQ(Name(passed), L"B");
  const Bstr a(L"a");
  EXPECT_EQ(services_->GetService(a.get(), &inOut), S_OK);
  EXPECT_EQ(inOut, passed);
  EXPECT_EQ(Name(passed), L"A");
  // Rebinding hands out no new reference: the caller still holds exactly what it held.
  EXPECT_EQ(references(), held);
  // Out of range, negative included: the caller's object is neither replaced nor rebound.
  for (const long index : {2L, -1L, 0x7fffffffL}) {
    EXPECT_EQ(services_->GetServiceByIndex(index, &inOut), E_FAIL) << index;
    EXPECT_EQ(inOut, passed);
  }
  // A is what the last successful lookup bound, so the failed ones left the binding alone.
  EXPECT_EQ(Name(passed), L"A");
}

// Initialize loads only while there is no document; after that, ReloadServices is the way to pick
// up a changed guide.
TEST_F(ServicesTest, SecondInitializeKeepsTheDocumentAndReloadServicesReadsItAgain) {
  WriteGuide("<SERVICE NAME=\"A\" TARGET=\"t\"/>");
  ASSERT_TRUE(SUCCEEDED(Initialize()));
  ComPtr<IService> before;
  ASSERT_EQ(services_->GetServiceByIndex(0, before.put()), S_OK);
  // The guide has changed on disk before the second Initialize, so a count of 1 shows that it was
  // not read.
  WriteGuide("<SERVICE NAME=\"X\" TARGET=\"t\"/><SERVICE NAME=\"Y\" TARGET=\"t\"/>");

  EXPECT_EQ(Initialize("D:\\Elsewhere\\"), S_OK);
  EXPECT_EQ(Count(), 1);
  // Accepts any success code, since X and Y are new channels without a last update.
  EXPECT_TRUE(SUCCEEDED(services_->ReloadServices()));
  EXPECT_EQ(Count(), 2);
  ComPtr<IService> after;
  ASSERT_EQ(services_->GetServiceByIndex(0, after.put()), S_OK);
  EXPECT_EQ(Name(after.get()), L"X");
  // A service taken before the reload keeps its own element of the old document.
  EXPECT_EQ(Name(before.get()), L"A");

  ::DeleteFileA(GuidePath().c_str());
  // A failed reload empties the collection rather than keeping the old document, but services
  // already handed out go on working.
  EXPECT_EQ(services_->ReloadServices(), E_FAIL);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Name(before.get()), L"A");
}

// Commits send the current state of the elements, not what the guide said: B is switched off and C
// switched on after the load, which gives 1, 0, 1.
TEST_F(ServicesTest, CommitWritesEachServicesFlagIntoItsChannel) {
  WriteGuide(
      "<SERVICE NAME=\"A\" TARGET=\"t\" ENABLEFOREGROUND=\"true\"/>\n"
      "<SERVICE NAME=\"B\" TARGET=\"t\" ENABLEFOREGROUND=\"TRUE\"/>\n"
      "<SERVICE NAME=\"C\" TARGET=\"t\"/>\n");
  ASSERT_TRUE(SUCCEEDED(Initialize()));
  ComPtr<IService> b;
  ASSERT_EQ(services_->GetServiceByIndex(1, b.put()), S_OK);
  ASSERT_EQ(b->put_ForegroundDownloadEnabled(FALSE), S_OK);
  ComPtr<IService> c;
  ASSERT_EQ(services_->GetServiceByIndex(2, c.put()), S_OK);
  // Stored as "1", since any non-zero value counts as true.
  ASSERT_EQ(c->put_ForegroundDownloadEnabled(7), S_OK);
  // Drops what the load wrote, so that positions 0 to 2 below belong to the commit.
  store_.writes.clear();
  store_.files.clear();

  EXPECT_EQ(services_->CommitForegroundServices(), S_OK);
  // An ASSERT, because the loop below indexes three entries.
  ASSERT_EQ(store_.writes.size(), 3u);
  const std::pair<const char*, const char*> expected[] = {{"A", "1"}, {"B", "0"}, {"C", "1"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(store_.writes[i].section, expected[i].first);
    EXPECT_EQ(store_.writes[i].key, "ForegroundEnabled") << expected[i].first;
    EXPECT_EQ(store_.writes[i].value, expected[i].second) << expected[i].first;
  }
  for (const std::string& file : store_.files) EXPECT_EQ(file, ChannelFile());

  // A channel the store refuses does not hold up the others, and the first refusal is the
  // answer, with the store's own code.
  store_.writes.clear();
  store_.failing["A"] = 6;
  store_.failingWrites["C/BackgroundEnabled"] = 5;
  // The store's code is added to 0x80040000, so A's 6 becomes 0x80040006. C fails later with 5,
  // which is not reported because A came first.
  EXPECT_EQ(services_->CommitBackgroundServices(), static_cast<HRESULT>(0x80040006));
  // The fake records refused writes too, so three entries show that B and C were still tried after
  // A.
  EXPECT_EQ(store_.writes.size(), 3u);
  EXPECT_EQ(store_.Value("B", "BackgroundEnabled"), "0");
  store_.failing.clear();
  // Succeeds because the remaining refusal names only C's BackgroundEnabled. The background commit
  // below then reports that one, 5, as 0x80040005.
  EXPECT_EQ(services_->CommitForegroundServices(), S_OK);
  EXPECT_EQ(services_->CommitBackgroundServices(), static_cast<HRESULT>(0x80040005));
}

// The scheme is matched in lower case only: A without a source, B and C in capitals and D with ftp
// are passed over, so E supplies the https URL and F the http one. G and H come too late.
TEST_F(ServicesTest, ProbeUrlsAreTheFirstHttpAndHttpsForegroundSources) {
  WriteGuide(
      "<SERVICE NAME=\"A\" TARGET=\"t\"/>\n"
      "<SERVICE NAME=\"B\" TARGET=\"t\" SOURCE_FG=\"HTTPS://caps.example/\"/>\n"
      "<SERVICE NAME=\"C\" TARGET=\"t\" SOURCE_FG=\"HTTP://caps.example/\"/>\n"
      "<SERVICE NAME=\"D\" TARGET=\"t\" SOURCE_FG=\"ftp://files.example/\"/>\n"
      "<SERVICE NAME=\"E\" TARGET=\"t\" SOURCE_FG=\"https://secure.example/first\"/>\n"
      "<SERVICE NAME=\"F\" TARGET=\"t\" SOURCE_FG=\"http://plain.example/first\"/>\n"
      "<SERVICE NAME=\"G\" TARGET=\"t\" SOURCE_FG=\"http://plain.example/second\"/>\n"
      "<SERVICE NAME=\"H\" TARGET=\"t\" SOURCE_FG=\"https://secure.example/second\"/>\n");
  ASSERT_TRUE(SUCCEEDED(Initialize()));
  Bstr http;
  Bstr https;
  EXPECT_EQ(services_->GetHttpFishingURL(http.put()), S_OK);
  EXPECT_EQ(services_->GetHttpsFishingURL(https.put()), S_OK);
  EXPECT_EQ(Text(http), L"http://plain.example/first");
  EXPECT_EQ(Text(https), L"https://secure.example/first");

  // Each answer is a fresh copy, and a guide without such sources leaves none behind.
  Bstr again;
  // Both strings are alive at once and differ in address, so each caller owns its own and frees it
  // independently.
  EXPECT_EQ(services_->GetHttpFishingURL(again.put()), S_OK);
  EXPECT_NE(again.get(), http.get());
  // The capital scheme doesn't match, so this pass finds no http source and has to clear the URL
  // of the one before.
  WriteGuide("<SERVICE NAME=\"A\" TARGET=\"t\" SOURCE_FG=\"HTTP://caps.example/\"/>");
  EXPECT_TRUE(SUCCEEDED(services_->ReloadServices()));
  EXPECT_EQ(services_->GetHttpFishingURL(again.put()), S_OK);
  EXPECT_TRUE(again.null());
  // A guide that can no longer be read runs no pass, so the last pass's URLs stay.
  WriteGuide("<SERVICE NAME=\"A\" TARGET=\"t\" SOURCE_FG=\"https://secure.example/\"/>");
  EXPECT_TRUE(SUCCEEDED(services_->ReloadServices()));
  ::DeleteFileA(GuidePath().c_str());
  EXPECT_EQ(services_->ReloadServices(), E_FAIL);
  EXPECT_EQ(services_->GetHttpsFishingURL(again.put()), S_OK);
  EXPECT_EQ(Text(again), L"https://secure.example/");
  EXPECT_EQ(services_->GetHttpsFishingURL(nullptr), E_POINTER);
}

}  // namespace
}  // namespace rlu::test
