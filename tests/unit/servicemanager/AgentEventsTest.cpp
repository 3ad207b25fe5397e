// The connection to the agent's events and what each event becomes for the service manager's
// clients; GoodbyKiss.
#include <gtest/gtest.h>
#include <olectl.h>

#include "ChannelEventsRecorder.h"
#include "UpdateControlFixture.h"

namespace rlu::test {
namespace {

// Puts a recorder at the client's end of the manager and an idle agent at the other. An event sent
// into the agent's sink passes through the manager and ends up as text in client_->calls, where
// the tests read it.
class AgentEventsTest : public UpdateControlFixture {
 protected:
  void SetUp() override {
    UpdateControlFixture::SetUp();
    Publish(0, 1);
    ComPtr<IConnectionPointContainer> container;
    // A client finds the manager's events by the usual COM way: the container, the connection
    // point for IChannelEvents, then Advise.
    ASSERT_EQ(manager_.as(&container), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(DIID_IChannelEvents, clientPoint_.put()), S_OK);
    ComPtr<IDispatch> made;
    ASSERT_EQ(ChannelEventsRecorder::Create(&made), S_OK);
    client_ = ComPtr<ChannelEventsRecorder>(static_cast<ChannelEventsRecorder*>(made.get()));
    DWORD cookie = 0;
    ASSERT_EQ(clientPoint_->Advise(made.get(), &cookie), S_OK);
  }
  void TearDown() override {
    // The connection point belongs to the manager, so this reference has to go before the base
    // class takes the manager down.
    clientPoint_ = nullptr;
    UpdateControlFixture::TearDown();
  }

  // Connects through the first UpdateNow and hands out the agent's view of our sink.
  ComPtr<IDispatch> ConnectedSink() {
    EXPECT_EQ(UpdateNow(L"A"), S_OK);
    // Hands back an empty pointer when no source was made, so callers have to check the sink
    // before they send.
    if (!agent_.lastSource) return {};
    return agent_.lastSource->Sink();
  }

  ComPtr<IConnectionPoint> clientPoint_;
  ComPtr<ChannelEventsRecorder> client_;
};

// The arguments of one event as the agent sends them: reversed, none named.
HRESULT Send(IDispatch* sink, DISPID id, std::vector<VARIANT> reversed,
             std::vector<DISPID> named = {}, UINT* argumentError = nullptr) {
  // IDispatch wants the arguments last to first, with the named ones at the front of the array.
  // The DISPIDs in named therefore belong to the first elements of reversed.
  DISPPARAMS parameters = {reversed.data(), named.empty() ? nullptr : named.data(),
                           static_cast<UINT>(reversed.size()), static_cast<UINT>(named.size())};
  VARIANT result;
  ::VariantInit(&result);
  const HRESULT hr = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                                  &result, nullptr, argumentError);
  ::VariantClear(&result);
  // The arguments stay the caller's after Invoke, so they are freed here and a test must not use
  // them again. Clearing a VT_BYREF value does not free the string it points to.
  for (VARIANT& value : reversed) ::VariantClear(&value);
  return hr;
}
// The string belongs to the VARIANT and is freed by Send. SysAllocString gives null for a null
// text, so Text(nullptr) makes a null BSTR, which is not the same value as Text(L"").
VARIANT Text(const wchar_t* text) {
  VARIANT value;
  value.vt = VT_BSTR;
  value.bstrVal = ::SysAllocString(text);
  return value;
}
VARIANT Number(long number) {
  VARIANT value;
  value.vt = VT_I4;
  value.lVal = number;
  return value;
}

TEST_F(AgentEventsTest, TheFirstUpdateNowConnectsOnceAndGoodbyKissDisconnects) {
  ASSERT_EQ(UpdateNow(L"A"), S_OK);
  ASSERT_EQ(UpdateNow(L"B"), S_OK);
  // The second request finds the connection in place and makes no second source; two connections
  // would deliver each event twice.
  EXPECT_EQ(agent_.sourcesCreated, 1);
  ComPtr<FakeNotifySource> source = agent_.lastSource;
  ASSERT_TRUE(source);
  EXPECT_EQ(source->Connections(), 1);

  EXPECT_EQ(manager_->GoodbyKiss(), S_OK);
  EXPECT_EQ(source->Connections(), 0);
  // Without a connection GoodbyKiss has nothing to do and still succeeds.
  EXPECT_EQ(manager_->GoodbyKiss(), S_OK);
  // The next UpdateNow connects afresh.
  ASSERT_EQ(UpdateNow(L"C"), S_OK);
  EXPECT_EQ(agent_.sourcesCreated, 2);
  EXPECT_EQ(agent_.lastSource->Connections(), 1);
}

TEST_F(AgentEventsTest, AFailedConnectionEndsUpdateNowAndLeavesNoneBehind) {
  // The connection can fail at two points: the source is made but has no connection point for the
  // events, or the source cannot be made at all. Each error comes back as it is.
  agent_.sourceOffersPoint = false;
  EXPECT_EQ(UpdateNow(L"A"), CONNECT_E_NOCONNECTION);
  agent_.sourceOffersPoint = true;
  agent_.sourceResult = REGDB_E_CLASSNOTREG;
  EXPECT_EQ(UpdateNow(L"A"), REGDB_E_CLASSNOTREG);
  // The connection is made before the command is sent, so an update never starts whose events
  // would be lost.
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(manager_->GoodbyKiss(), S_OK);
  agent_.sourceResult = S_OK;
  EXPECT_EQ(UpdateNow(L"A"), S_OK);
  // The failed attempts left nothing half done, so the next request can connect in the ordinary
  // way.
  EXPECT_EQ(agent_.lastSource->Connections(), 1);
}

TEST_F(AgentEventsTest, AnAgentMadeAgainIsConnectedToAfresh) {
  ASSERT_EQ(UpdateNow(L"A"), S_OK);
  // Holding the old source keeps its connection count readable, and keeps its address from being
  // given to the new one, which the comparison below relies on.
  const ComPtr<FakeNotifySource> gone = agent_.lastSource;
  ASSERT_TRUE(gone);

  // The agent's process has gone: its status and window with it.
  Withdraw();
  window_.window = nullptr;
  agent_.onCreate = [&] { Publish(0, 1); };
  ASSERT_EQ(UpdateNow(L"B"), S_OK);
  EXPECT_EQ(agent_.created, 2);
  EXPECT_EQ(agent_.sourcesCreated, 2);
  // The manager disconnects from the old source as well, although the agent behind it has gone.
  EXPECT_EQ(gone->Connections(), 0);
  ASSERT_NE(agent_.lastSource.get(), gone.get());
  ASSERT_EQ(agent_.lastSource->Connections(), 1);
  const ComPtr<IDispatch> sink = agent_.lastSource->Sink();
  // The client connected once, in SetUp. It gets the new agent's events without connecting again.
  EXPECT_EQ(Send(sink.get(), 1, {Text(L"Done"), Number(15522), Text(L"")}), S_OK);
  EXPECT_EQ(client_->calls, std::vector<std::string>{"ChannelUpdatesComplete(Done)"});
}

TEST_F(AgentEventsTest, EachAgentEventBecomesItsClientEvent) {
  ComPtr<IDispatch> sink = ConnectedSink();
  ASSERT_TRUE(sink);
  struct Case {
    DISPID id;
    std::vector<VARIANT> reversed;
    std::string expected;  // "" for nothing sent
  };
  // For event 1 the code decides: 15522 becomes ChannelUpdatesComplete, while 100 and 15521 become
  // ChannelStatus with the channel and the text. A null text is passed on as null. Events 3 and 0
  // are answered with S_OK and reach no client.
  std::vector<Case> cases;
  cases.push_back(
      {1, {Text(L"All done"), Number(15522), Text(L"")}, "ChannelUpdatesComplete(All done)"});
  cases.push_back(
      {1, {Text(L"Downloading"), Number(100), Text(L"RLTax")}, "ChannelStatus(RLTax,Downloading)"});
  cases.push_back(
      {1, {Text(nullptr), Number(15521), Text(L"RLTax")}, "ChannelStatus(RLTax,(null))"});
  cases.push_back({2, {Text(L"RLTax")}, "ChannelDownloadComplete(RLTax)"});
  cases.push_back({3, {Text(L"x")}, ""});
  cases.push_back({0, {}, ""});
  for (Case& c : cases) {
    client_->calls.clear();
    // The move hands the strings over to Send, which frees them, so each case can be sent just
    // once.
    EXPECT_EQ(Send(sink.get(), c.id, std::move(c.reversed)), S_OK) << c.expected;
    EXPECT_EQ(client_->calls, c.expected.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.expected});
  }
}

TEST_F(AgentEventsTest, ArgumentsAreTakenInDeclarationOrderAndConvertedToTheirTypes) {
  ComPtr<IDispatch> sink = ConnectedSink();
  ASSERT_TRUE(sink);
  // The text named by its position, the code as a text, the channel by reference.
  BSTR channel = ::SysAllocString(L"RLTax");
  VARIANT byReference;
  byReference.vt = VT_BSTR | VT_BYREF;
  byReference.pbstrVal = &channel;
  // The DISPID 2 names the first element as the third parameter, the text. The other two fill the
  // remaining places from the back: the by-reference channel is the first parameter and "15522"
  // the second, turned into a number.
  EXPECT_EQ(Send(sink.get(), 1, {Text(L"All done"), Text(L"15522"), byReference}, {2}), S_OK);
  ::SysFreeString(channel);
  EXPECT_EQ(client_->calls, std::vector<std::string>{"ChannelUpdatesComplete(All done)"});

  client_->calls.clear();
  // Starts at a value that is no valid index here, so the check below shows that the sink has set
  // it.
  UINT argumentError = 99;
  EXPECT_EQ(
      Send(sink.get(), 1, {Text(L"t"), Text(L"not a number"), Text(L"c")}, {}, &argumentError),
      DISP_E_TYPEMISMATCH);
  // The index counts in the reversed array, where the code stands at 1.
  EXPECT_EQ(argumentError, 1u);
  // Two arguments where three are declared, then a name for a sixth parameter that does not exist:
  // each has its own error, and the client hears of neither.
  EXPECT_EQ(Send(sink.get(), 1, {Text(L"t"), Text(L"c")}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Send(sink.get(), 1, {Text(L"t"), Number(1), Text(L"c")}, {5}), DISP_E_PARAMNOTFOUND);
  EXPECT_TRUE(client_->calls.empty());
}

TEST_F(AgentEventsTest, WithoutTheAgentsTypeLibraryEventsAreDroppedWithTheLoadError) {
  ComPtr<IDispatch> sink = ConnectedSink();
  ASSERT_TRUE(sink);
  agent_.loadResult = TYPE_E_LIBNOTREGISTERED;
  // The type library is needed to convert the arguments, so without it the event cannot be
  // delivered and the agent gets the load error itself.
  EXPECT_EQ(Send(sink.get(), 2, {Text(L"RLTax")}), TYPE_E_LIBNOTREGISTERED);
  // An event nobody handles needs no library.
  EXPECT_EQ(Send(sink.get(), 3, {Text(L"RLTax")}), S_OK);
  EXPECT_TRUE(client_->calls.empty());
}

TEST_F(AgentEventsTest, TheSinkAnswersAsTheAgentsEventInterface) {
  ComPtr<IDispatch> sink = ConnectedSink();
  ASSERT_TRUE(sink);
  for (const IID& iid : {IID_IUnknown, IID_IDispatch, DIID__IChNotifyEvents}) {
    ComPtr<IUnknown> answered;
    EXPECT_EQ(sink->QueryInterface(iid, answered.put_void()), S_OK);
  }
  ComPtr<IUnknown> none;
  // IChannelEvents is the interface towards the manager's clients. The sink faces the agent and
  // must not answer to it.
  EXPECT_EQ(sink->QueryInterface(DIID_IChannelEvents, none.put_void()), E_NOINTERFACE);
  UINT count = 0;
  EXPECT_EQ(sink->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ComPtr<ITypeInfo> info;
  EXPECT_EQ(sink->GetTypeInfo(0, 0, info.put()), S_OK);
  // There is one type description, so index 0 is the only valid one.
  EXPECT_EQ(sink->GetTypeInfo(1, 0, info.put()), DISP_E_BADINDEX);
  LPOLESTR name = const_cast<LPOLESTR>(L"ChannelDownloadComplete");
  DISPID id = 0;
  EXPECT_EQ(sink->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
  // The id comes from the type library and must match the number under which the sink handles this
  // event.
  EXPECT_EQ(id, 2);
}

TEST_F(AgentEventsTest, EventsAfterTheManagerHasGoneAreAnsweredAndDropped) {
  ComPtr<IDispatch> sink = ConnectedSink();
  ASSERT_TRUE(sink);
  // Both references have to go for the manager to be destroyed. The agent may still hold the sink
  // then, as the test does here, so the sink has to outlive its manager and must not call into it.
  clientPoint_ = nullptr;
  manager_ = nullptr;
  EXPECT_EQ(Send(sink.get(), 2, {Text(L"RLTax")}), S_OK);
  EXPECT_TRUE(client_->calls.empty());
}

}  // namespace
}  // namespace rlu::test
