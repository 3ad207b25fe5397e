// A channel's error and the hidden rule of the service guide, with the message component
// registered and answering from its setup: one entry, two entries, a call that fails.
#include <gtest/gtest.h>
#include <objbase.h>

#include <string>

#include "MessageComponentSetup.h"
#include "ProductInstallation.h"
#include "RLUServiceMgr_h.h"
#include "com/AnsiText.h"
#include "com/Bstr.h"
#include "com/ComApartment.h"
#include "com/ComPtr.h"

namespace rlu::test {
namespace {

constexpr long kVersion = 20;
constexpr wchar_t kAppPath[] = L"C:\\Program Files\\Ravenledge";

class MessageComponentTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(apartment_.result(), S_OK); }

  // A service manager of the registered class for the installation; with `channels`, also
  // the services collection loaded from its guide.
  ComPtr<IServiceManager2> Manager(bool channels) {
    ComPtr<IServiceManager2> manager;
    EXPECT_EQ(::CoCreateInstance(CLSID_CServiceManager, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IServiceManager2, manager.put_void()),
              S_OK);
    if (!manager) return manager;
    const Bstr flavor = BstrFromAnsi(product_.flavor());
    const Bstr app(kAppPath);
    if (channels) {
      EXPECT_TRUE(SUCCEEDED(manager->Initialize(kVersion, flavor.get(), app.get())));
    } else {
      EXPECT_EQ(manager->InitializeVFP(kVersion, flavor.get(), app.get()), S_OK);
    }
    return manager;
  }

  ComApartment apartment_;
  ProductInstallation product_{kVersion};
  rlm::test::MessageComponentSetup setup_{product_.flavor()};
};

TEST_F(MessageComponentTest, ErrorTakesTheEntriesTheComponentAnswers) {
  // One channel per combination of stored values; the component's setup changes per case.
  product_.WriteChannelFile(
      "[Flag1]\r\nError=12\r\nMessage=1\r\n"
      "[Flag2]\r\nError=12\r\nMessage=2\r\n"
      "[NoFlag]\r\nError=12\r\nMessage=0\r\n"
      "[Tested]\r\nErrorTest=5\r\nError=12\r\nMessage=1\r\n");
  struct Case {
    const char* entries;
    DWORD current;
    const char* fail;
    const char* channel;
    int expected;
  };
  const Case cases[] = {
      // One entry, current and first alike: its code, or for flag 2 its hidden code.
      {"7,0", 0, "", "Flag1", 7},
      {"7,0", 0, "", "Flag2", 12},
      {"7,0", 0, "", "NoFlag", 12},
      {"7,0", 0, "", "Tested", 5},
      // Two entries, the second current: a current code of 0 falls back to the first entry.
      {"7,0;0,41", 1, "", "Flag1", 7},
      {"7,0;0,41", 1, "", "Flag2", 41},
      {"7,0;5,41", 1, "", "Flag1", 5},
      // A failing call counts as 0.
      {"7,0;5,41", 1, "GetCurrentMessage", "Flag1", 7},
      {"7,0;5,41", 1, "GetCurrentMessage", "Flag2", 12},
      {"7,0;5,41", 1, "GetHiddenCode", "Flag2", 12},
      {"7,0;5,41", 1, "GetItem", "Flag1", 5},
      {"7,0;0,41", 1, "QueryInterface", "Flag1", 12},
      {"7,0;0,41", 1, "Initialize", "Flag2", 12},
      // No entries at all.
      {"", 0, "", "Flag1", 12},
  };
  const ComPtr<IServiceManager2> manager = Manager(/*channels=*/false);
  ASSERT_TRUE(manager);
  for (const Case& c : cases) {
    setup_.Entries(c.entries);
    setup_.Current(c.current);
    setup_.Fail(c.fail);
    int error = -1;
    EXPECT_EQ(manager->Error(BstrFromAnsi(c.channel).get(), &error), S_OK);
    EXPECT_EQ(error, c.expected) << c.channel << " with " << c.entries << " current " << c.current
                                 << " failing " << c.fail;
  }
}

TEST_F(MessageComponentTest, ErrorAsksTheComponentForTheServiceManagersInstallation) {
  product_.WriteChannelFile("[RLTax]\r\nError=12\r\nMessage=1\r\n");
  TempDir logs;
  setup_.Entries("0,0;7,0");
  setup_.Current(1);
  setup_.Log(logs.file("calls.log"));
  const ComPtr<IServiceManager2> manager = Manager(/*channels=*/false);
  ASSERT_TRUE(manager);
  int error = -1;
  ASSERT_EQ(manager->Error(Bstr(L"RLTax").get(), &error), S_OK);
  EXPECT_EQ(error, 7);
  const std::string initialize =
      "Initialize 20 " + product_.flavor() + " " + AnsiFromBstr(Bstr(kAppPath).get()).str() + "\n";
  EXPECT_EQ(ReadFileText(logs.file("calls.log")),
            initialize + "GetMessages\nGetItem 0\nGetCode 0\n" + initialize +
                "GetCurrentMessage\nGetCode 1\n");
}

TEST_F(MessageComponentTest, AStoredMessageTwoHidesTheChannelWithoutASecondEntry) {
  product_.WriteGuide(
      "<SERVICE NAME=\"Tax\" TARGET=\"tx\" MESSAGE=\"2\" HIDDEN=\"FALSE\"/>\n"
      "<SERVICE NAME=\"Payroll\" TARGET=\"pr\" MESSAGE=\"1\" HIDDEN=\"FALSE\"/>\n");
  TempDir logs;
  setup_.Log(logs.file("calls.log"));
  struct Case {
    const char* entries;
    const char* fail;
    BOOL taxHidden;
  };
  const Case cases[] = {
      {"7,0", "", TRUE},
      {"7,0;5,0", "", FALSE},
      {"7,0;5,0", "GetItem", TRUE},
      {"7,0;5,0", "QueryInterface", TRUE},
      {"7,0;5,0", "GetMessages", TRUE},
  };
  const ComPtr<IServiceManager2> manager = Manager(/*channels=*/true);
  ASSERT_TRUE(manager);
  ComPtr<IServices> services;
  ASSERT_EQ(manager->Services(services.put()), S_OK);
  for (const Case& c : cases) {
    setup_.Entries(c.entries);
    setup_.Fail(c.fail);
    // A new channel has no "LastUpdate" yet: the pass answers the store's positive code.
    ASSERT_TRUE(SUCCEEDED(services->ReloadServices())) << c.entries << " failing " << c.fail;
    for (const auto& [name, hidden] : {std::pair{L"Tax", c.taxHidden}, std::pair{L"Payroll", 0}}) {
      ComPtr<IService> service;
      ASSERT_EQ(services->GetService(Bstr(name).get(), service.put()), S_OK);
      BOOL isHidden = -1;
      EXPECT_EQ(service->get_Hidden(&isHidden), S_OK);
      EXPECT_EQ(isHidden, hidden) << AnsiFromBstr(Bstr(name).get()).str() << " with " << c.entries
                                  << " failing " << c.fail;
    }
  }
  // Only the channel with message level 2 asked, and for the second entry.
  const std::string log = ReadFileText(logs.file("calls.log"));
  EXPECT_NE(log.find("GetItem 1\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("GetItem 0\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace rlu::test
