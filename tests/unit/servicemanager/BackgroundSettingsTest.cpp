// Background download settings, CommitService, and what the agent's status block says.
#include <gtest/gtest.h>

#include "GlobalStatusWriter.h"
#include "ServiceManagerFixture.h"

namespace rlu::test {
namespace {

using BackgroundSettingsTest = ServiceManagerFixture;

TEST_F(BackgroundSettingsTest, SettingsAreCachedUntilCommitted) {
  // The value is stored before the manager exists, so its first read can find it.
  store_.sections["ChannelInfo"]["BackgroundEnabled"] = "1";
  ComPtr<IServiceManager2> manager = Initialized();
  VARIANT_BOOL value = 7;
  EXPECT_EQ(manager->get_BackgroundDownloadEnabled(&value), S_OK);
  EXPECT_EQ(value, VARIANT_TRUE);
  // Read once: the store's later value does not show.
  store_.sections["ChannelInfo"]["BackgroundEnabled"] = "0";
  EXPECT_EQ(manager->get_BackgroundDownloadEnabled(&value), S_OK);
  EXPECT_EQ(value, VARIANT_TRUE);

  store_.writes.clear();
  EXPECT_EQ(manager->put_BackgroundDownloadEnabled(VARIANT_FALSE), S_OK);
  EXPECT_EQ(manager->get_BackgroundDownloadEnabled(&value), S_OK);
  EXPECT_EQ(value, VARIANT_FALSE);
  // Setting the value changes what this manager answers but writes nothing; that is left to
  // CommitBackgroundState.
  EXPECT_TRUE(store_.writes.empty());

  EXPECT_EQ(manager->IsBackgroundDownloadPermitted(&value), S_OK);
  EXPECT_EQ(value, VARIANT_FALSE);
  EXPECT_EQ(manager->CommitBackgroundState(), S_OK);
  EXPECT_EQ(store_.Value("ChannelInfo", "BackgroundEnabled"), "0");
  // The permission was read but never set, so the commit leaves it out instead of storing the
  // default it reported.
  EXPECT_EQ(store_.Value("ChannelInfo", "BackgroundPermitted"), std::nullopt);

  EXPECT_EQ(manager->BackgroundDownloadPermitted(), S_OK);
  // The permission goes into the channel file at once, but into the ChannelInfo section only with
  // the next commit.
  EXPECT_EQ(store_.info[65], "1");
  EXPECT_EQ(manager->IsBackgroundDownloadPermitted(&value), S_OK);
  EXPECT_EQ(value, VARIANT_TRUE);
  EXPECT_EQ(manager->CommitBackgroundState(), S_OK);
  EXPECT_EQ(store_.Value("ChannelInfo", "BackgroundPermitted"), "1");
  EXPECT_EQ(manager->get_BackgroundDownloadEnabled(nullptr), E_POINTER);
}

TEST_F(BackgroundSettingsTest, PermittingNeedsAUsableChannelFile) {
  // Create leaves out the initialization that the other tests get from Initialized. The call must
  // then fail without writing entry 65.
  ComPtr<IServiceManager2> manager = Create();
  EXPECT_EQ(manager->BackgroundDownloadPermitted(), E_FAIL);
  EXPECT_EQ(store_.info.count(65), 0u);
}

TEST_F(BackgroundSettingsTest, CommitServiceWritesTheFourFlags) {
  WriteGuide(
      "<SERVICE NAME=\"Weather\" TARGET=\"wx\" ACTIVE=\"TRUE\" ENABLEFOREGROUND=\"FALSE\" "
      "ENABLEBACKGROUND=\"TRUE\"/>\n");
  ComPtr<IServiceManager2> manager = Initialized();
  const Bstr weather(L"Weather");
  // The guide is there, but its services are not known until InitializeChannels has run.
  EXPECT_EQ(manager->CommitService(weather.get()), E_FAIL);
  ASSERT_TRUE(SUCCEEDED(manager->InitializeChannels()));

  ComPtr<IServices> services;
  ASSERT_EQ(manager->Services(services.put()), S_OK);
  ComPtr<IService> service;
  ASSERT_EQ(services->GetService(weather.get(), service.put()), S_OK);
  // Both download flags are set to the opposite of the guide's, so the stored values can only come
  // from the service object. ActiveEnabled is not touched and shows the guide's own value.
  ASSERT_EQ(service->put_Hidden(TRUE), S_OK);
  ASSERT_EQ(service->put_ForegroundDownloadEnabled(TRUE), S_OK);
  ASSERT_EQ(service->put_BackgroundDownloadEnabled(FALSE), S_OK);
  store_.writes.clear();
  EXPECT_EQ(manager->CommitService(weather.get()), S_OK);
  EXPECT_EQ(store_.Value("Weather", "ActiveEnabled"), "1");
  EXPECT_EQ(store_.Value("Weather", "BackgroundEnabled"), "0");
  EXPECT_EQ(store_.Value("Weather", "ForegroundEnabled"), "1");
  EXPECT_EQ(store_.Value("Weather", "HiddenEnabled"), "1");
  // Four flags make four writes, with nothing written beyond them.
  EXPECT_EQ(store_.writes.size(), 4u);

  const Bstr unknown(L"Traffic");
  EXPECT_TRUE(FAILED(manager->CommitService(unknown.get())));
  store_.writes.clear();
  // The store's error 6 becomes 0x80040000 + 6. The first failed write ends the commit, so one
  // attempt is on record and the other flags are not tried.
  store_.failing["Weather"] = 6;
  EXPECT_EQ(manager->CommitService(weather.get()), static_cast<HRESULT>(0x80040006));
  EXPECT_EQ(store_.writes.size(), 1u);
}

TEST_F(BackgroundSettingsTest, BusyAndStatusComeFromTheStatusBlock) {
  ComPtr<IServiceManager2> manager = Create();
  // The outputs start at 7, which no case expects, so a call that leaves them alone is noticed.
  long busy = 7;
  // Without a status block the agent counts as not busy, while asking for the status itself is an
  // error.
  EXPECT_EQ(manager->UpdateNowBusy(&busy), S_OK);
  EXPECT_EQ(busy, 0);
  Bstr version, flavor, channel;
  long product = 7, mode = 7, state = 7;
  EXPECT_EQ(
      manager->GetAgentStatus(version.put(), &product, flavor.put(), channel.put(), &mode, &state),
      static_cast<HRESULT>(0x80040004));
  EXPECT_TRUE(version.null());

  rld::GlobalStatusWriter writer;
  // The block is written under the names the fixture gave the manager, so both meet in the same
  // section and mutex.
  ASSERT_EQ(writer.Create({statusSection_.c_str(), statusMutex_.c_str()}), S_OK);
  const struct {
    std::uint32_t mode, state;
    long busy;
  } cases[] = {{0, 5, 1}, {2, 2, 0}, {1, 0, 1}, {0, 3, 1}, {2, 1, 0}, {0, 0, 0}};
  // Mode 1 is busy even in state 0, and mode 2 is not busy in the states tried here. In mode 0 the
  // state decides: 3 and 5 are busy, 0 is not.
  for (const auto& c : cases) {
    GlobalStatusBlock block;
    SetStatusText(block.agentVersion, "4.2.17");
    block.productVersion = 27;
    SetStatusText(block.flavor, "tilkfenn");
    SetStatusText(block.channel, "Payroll");
    block.updateMode = c.mode;
    block.updateState = c.state;
    ASSERT_EQ(writer.Write(block), S_OK);
    EXPECT_EQ(manager->UpdateNowBusy(&busy), S_OK);
    EXPECT_EQ(busy, c.busy) << c.mode << "/" << c.state;
    ASSERT_EQ(manager->GetAgentStatus(version.put(), &product, flavor.put(), channel.put(), &mode,
                                      &state),
              S_OK);
    EXPECT_EQ(Text(version), L"4.2.17");
    EXPECT_EQ(product, 27);
    EXPECT_EQ(Text(flavor), L"tilkfenn");
    EXPECT_EQ(Text(channel), L"Payroll");
    EXPECT_EQ(mode, static_cast<long>(c.mode));
    EXPECT_EQ(state, static_cast<long>(c.state));
  }
  // One missing output refuses the whole call, and the version that the last round filled in is
  // null afterwards, so no half of an answer is left.
  EXPECT_EQ(
      manager->GetAgentStatus(version.put(), nullptr, flavor.put(), channel.put(), &mode, &state),
      E_POINTER);
  EXPECT_TRUE(version.null());
}

}  // namespace
}  // namespace rlu::test
