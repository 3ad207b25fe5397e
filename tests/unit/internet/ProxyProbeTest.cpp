// The proxy probe: when it requests anything, which addresses, and how it treats requests that
// fail or never finish.
#include <gtest/gtest.h>

#include "InternetCheckFixture.h"
#include "servicemanager/internet/ProbeUrl.h"

namespace rlu::test {
namespace {

using Calls = std::vector<std::string>;
using Urls = std::vector<std::string>;

TEST(ProbeUrlTest, ServerRootIsTheTextBeforeTheThirdSlash) {
  const struct {
    const char* url;
    std::optional<std::string> request;
  } cases[] = {
      {"http://host.example/guide/ServiceGuide.xml", "http://host.example/"},
      {"https://host.example:8443/", "https://host.example:8443/"},
      {"http://host.example", "http://host.example/"},
      {"//", "///"},
      {"http:/host", std::nullopt},
      {"host.example", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ServerRootRequestUrl(c.url), c.request) << c.url;
}

class ProxyProbeTest : public InternetCheckFixture {};

// The user value carries the event handle that a completion sets. It must be non-zero and differ
// between the two requests, or one completion could be taken for the other.
TEST_F(ProxyProbeTest, RequestsBothServerRootsIntoTheTemporaryFolder) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(client->requestedUrls(), (Urls{"http://probe.example/", "https://secure.example/"}));
  ASSERT_EQ(client->requests.size(), 2u);
  for (const auto& request : client->requests) {
    EXPECT_EQ(request.folder, "C:\\probe-temp\\");
    EXPECT_NE(request.callback, nullptr);
    EXPECT_NE(request.userValue, 0u);
  }
  EXPECT_NE(client->requests[0].userValue, client->requests[1].userValue);
  // The search ends at the first channel that needs proxy credentials.
  EXPECT_EQ(host.errorQueries, (Urls{"Tax", "Payroll"}));
}

// Each case removes one condition for probing. The run must then stop after "connect", before a
// client is opened, and still return 0.
TEST_F(ProxyProbeTest, NothingIsOpenedWithoutAChannelThatFailedWith407) {
  const struct {
    const char* what;
    std::function<void(ProxyProbeTest&)> arrange;
  } cases[] = {
      {"no services", [](ProxyProbeTest& t) { t.host.withoutServices = true; }},
      {"Count fails", [](ProxyProbeTest& t) { t.host.collection().countResult = E_FAIL; }},
      {"no channels", [](ProxyProbeTest& t) { t.host.collection().channels.clear(); }},
      {"no 407",
       [](ProxyProbeTest& t) {
         // Payroll is left out of the map and so reports 0; 401 and 12029 must not count as a
         // proxy refusal.
         t.host.errors = {{"Tax", 401}, {"Forms", 12029}};
       }},
      {"407 only at an index that fails",
       [](ProxyProbeTest& t) {
         // Payroll still has its 407 in errors, but no index leads to that name any more.
         t.host.collection().channels = {"Tax", ""};
       }},
      {"no temporary folder", [](ProxyProbeTest& t) { t.temp.path.reset(); }},
  };
  // The cases share one fixture, so everything an earlier case may have changed is set back first.
  // The new client starts with an empty call record.
  for (const auto& c : cases) {
    client = std::make_shared<FakeInternetClient>();
    host.withoutServices = false;
    host.collection().countResult = S_OK;
    host.collection().channels = {"Tax", "Payroll", "Forms"};
    host.errors = {{"Tax", 12029}, {"Payroll", 407}};
    temp.path = "C:\\probe-temp\\";
    c.arrange(*this);
    EXPECT_EQ(Run(), 0) << c.what;
    EXPECT_EQ(client->calls, Calls{"connect"}) << c.what;
  }
}

// Index 0 fails, and the search must go on to index 1 instead of ending there.
TEST_F(ProxyProbeTest, AnIndexThatFailsIsSkipped) {
  host.collection().channels = {"", "Payroll"};
  Run();
  EXPECT_EQ(client->requests.size(), 2u);
}

TEST_F(ProxyProbeTest, ARequestThatNeverCompletesIsCancelledAndTheHttpsUrlStillTried) {
  client->completes = false;
  const ULONGLONG start = ::GetTickCount64();
  EXPECT_EQ(Run(), 0);
  // Two waits of 30 ms run one after the other, 60 in all; the 10 taken off allow for the coarse
  // steps of the tick count.
  EXPECT_GE(::GetTickCount64() - start, 2 * kShortWaitMs - 10);
  EXPECT_EQ(client->calls, (Calls{"connect", "open", "request", "initiate", "cancel 0", "request",
                                  "initiate", "cancel 1", "close"}));
}

// The fake completes both requests from within CloseInet, after their cancels. The events must
// therefore stay open until the client is closed; closing them earlier would leave the callback
// with a dead handle.
TEST_F(ProxyProbeTest, ACompletionThatComesAfterTheCancelStillFindsItsEventOpen) {
  client->completesOnClose = true;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(client->calls.back(), "close");
  EXPECT_EQ(client->lateEventsSignalled, (std::vector<bool>{true, true}));
}

// A failed open ends the probe with nothing to close. A failed request only skips its URL, and the
// status decides this: the fake returns a non-null handle even then.
TEST_F(ProxyProbeTest, FailedStepsSkipTheUrlOrEndTheProbe) {
  const struct {
    const char* what;
    std::function<void(ProxyProbeTest&)> arrange;
    Calls calls;
  } cases[] = {
      {"open fails", [](ProxyProbeTest& t) { t.client->openStatus = 5; }, {"connect", "open"}},
      {"request fails",
       [](ProxyProbeTest& t) { t.client->requestStatus = 8; },
       {"connect", "open", "request", "request", "close"}},
      {"initiate fails: no wait, no cancel",
       [](ProxyProbeTest& t) {
         t.client->initiateStatus = 6;
         // Nothing would ever set the event, so a mistaken wait would run out and show up as a
         // "cancel" in the record.
         t.client->completes = false;
       },
       {"connect", "open", "request", "initiate", "request", "initiate", "close"}},
      {"no URLs",
       [](ProxyProbeTest& t) {
         // A null URL and one with a single slash are both skipped, yet the client has been opened
         // by then and must be closed.
         t.host.collection().httpUrl.reset();
         t.host.collection().httpsUrl = "https:/one-slash";
       },
       {"connect", "open", "close"}},
  };
  // Only the client and the two URLs are restored, because these cases change nothing else.
  for (const auto& c : cases) {
    client = std::make_shared<FakeInternetClient>();
    host.collection().httpUrl = "http://a.example/x";
    host.collection().httpsUrl = "https://b.example";
    c.arrange(*this);
    EXPECT_EQ(Run(), 0) << c.what;
    EXPECT_EQ(client->calls, c.calls) << c.what;
  }
}

TEST_F(ProxyProbeTest, ASkippedHttpUrlLeavesTheHttpsUrl) {
  host.collection().httpUrl = "not a url";
  Run();
  EXPECT_EQ(client->requestedUrls(), Urls{"https://secure.example/"});
}

}  // namespace
}  // namespace rlu::test
