// The IChannelEvents connection point and the firing of its events.
#include <gtest/gtest.h>
#include <olectl.h>

#include <string>
#include <vector>

#include "ChannelEventsRecorder.h"
#include "ServiceManagerFixture.h"
#include "com/ComObject.h"

namespace rlu::test {
namespace {

// A client sink that notes its name in the shared order and clears the arguments it got: a sink
// that misbehaves must not hurt the next one.
ComPtr<ChannelEventsRecorder> MakeSink(std::vector<std::string>* order, std::string name,
                                       HRESULT answer = S_OK) {
  // Create hands the object out as IDispatch, so the cast down to the recorder class relies on
  // Create making exactly that class. The returned pointer is the caller's own reference, and a
  // connection adds a second one.
  ComPtr<IDispatch> made;
  EXPECT_EQ(ChannelEventsRecorder::Create(&made), S_OK);
  ComPtr<ChannelEventsRecorder> sink(static_cast<ChannelEventsRecorder*>(made.get()));
  if (sink) {
    // The sink keeps a bare pointer to the vector, so the vector has to outlive every sink that
    // may still be called.
    sink->order = order;
    sink->name = std::move(name);
    sink->answer = answer;
    sink->clearsArguments = true;
  }
  return sink;
}

// Answers nothing but IUnknown, or fails its QueryInterface outright.
class PlainObject final : public ComObject<PlainObject, IPersist> {
 public:
  // IPersist requires this method, but the tests use the object only for its QueryInterface
  // answers and its reference count.
  STDMETHODIMP GetClassID(CLSID*) noexcept override { return E_NOTIMPL; }
  // Returns the chosen code whatever interface is asked for. With E_NOINTERFACE it is an object
  // that lacks the sink interface, and with another failure it is one whose query itself breaks.
  HRESULT queryExtraInterface(REFIID, void**) noexcept { return answer; }
  HRESULT answer = E_NOINTERFACE;
};

// Holds a manager and its channel events point for each test. The order_ vector is a member
// because connected sinks write to it through a bare pointer, and the point may hold them until
// TearDown.
class ChannelEventsTest : public ServiceManagerFixture {
 protected:
  void SetUp() override {
    ServiceManagerFixture::SetUp();
    manager_ = Create();
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(manager_.as(&container), S_OK);
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can use point_
    // without checking it.
    ASSERT_EQ(container->FindConnectionPoint(DIID_IChannelEvents, point_.put()), S_OK);
  }
  void TearDown() override {
    point_ = nullptr;
    manager_ = nullptr;
  }
  // Connects through the IDispatch pointer, the same one that the enumeration test later compares
  // with pUnk. If Advise fails, the test is marked failed and 0 comes back, which is no valid
  // cookie.
  DWORD Advise(const ComPtr<ChannelEventsRecorder>& sink) {
    DWORD cookie = 0;
    EXPECT_EQ(point_->Advise(static_cast<IDispatch*>(sink.get()), &cookie), S_OK);
    return cookie;
  }

  ComPtr<IServiceManager2> manager_;
  ComPtr<IConnectionPoint> point_;
  std::vector<std::string> order_;
};

TEST_F(ChannelEventsTest, TheContainerHasOnePointForChannelEvents) {
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(manager_.as(&container), S_OK);
  ComPtr<IConnectionPoint> other;
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, other.put()), CONNECT_E_NOCONNECTION);
  EXPECT_FALSE(other);
  // A null out pointer is reported as E_POINTER even though the interface asked for does exist.
  EXPECT_EQ(container->FindConnectionPoint(DIID_IChannelEvents, nullptr), E_POINTER);

  IID iid = IID_NULL;
  EXPECT_EQ(point_->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, DIID_IChannelEvents);
  ComPtr<IConnectionPointContainer> back;
  EXPECT_EQ(point_->GetConnectionPointContainer(back.put()), S_OK);
  EXPECT_EQ(back.get(), container.get());
  ComPtr<IUnknown> identity;
  EXPECT_EQ(point_.as(&identity), S_OK);
  // The point answers IUnknown with its own address, so it has a COM identity of its own.
  EXPECT_EQ(static_cast<void*>(identity.get()), static_cast<void*>(point_.get()));

  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.put()), S_OK);
  IConnectionPoint* found[2] = {};
  ULONG fetched = 0;
  // Two are asked for and only one exists, so Next answers S_FALSE and the count tells how many
  // array entries are valid.
  EXPECT_EQ(points->Next(2, found, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(found[0], point_.get());
  // Next hands over a counted reference in a raw array, so it must be released by hand.
  found[0]->Release();
  EXPECT_EQ(points->Reset(), S_OK);
  // After Reset there is one point ahead, so skipping two runs past the end and gives S_FALSE.
  EXPECT_EQ(points->Skip(2), S_FALSE);
}

TEST_F(ChannelEventsTest, AdviseRefusesWhatIsNoChannelEventsSink) {
  // The 7 shows that a refused Advise resets the cookie to 0 and does not leave the caller's old
  // value there.
  DWORD cookie = 7;
  EXPECT_EQ(point_->Advise(nullptr, &cookie), E_POINTER);
  EXPECT_EQ(cookie, 0u);
  ComPtr<IPersist> plain;
  using PlainBase = ComObject<PlainObject, IPersist>;
  ASSERT_EQ(PlainBase::CreateInstance(nullptr, IID_IPersist, plain.put_void()), S_OK);
  EXPECT_EQ(point_->Advise(plain.get(), nullptr), E_POINTER);
  // A sink that answers E_NOINTERFACE is turned into CONNECT_E_CANNOTCONNECT, while any other
  // failure, such as the E_UNEXPECTED below, reaches the caller unchanged.
  EXPECT_EQ(point_->Advise(plain.get(), &cookie), CONNECT_E_CANNOTCONNECT);
  static_cast<PlainObject*>(plain.get())->answer = E_UNEXPECTED;
  EXPECT_EQ(point_->Advise(plain.get(), &cookie), E_UNEXPECTED);
  // Only the test's own reference remains, so the refused attempts kept none.
  EXPECT_EQ(static_cast<PlainObject*>(plain.get())->refCount(), 1u);
}

TEST_F(ChannelEventsTest, CookiesAreSlotsThatAreUsedAgain) {
  std::vector<ComPtr<ChannelEventsRecorder>> sinks;
  for (int i = 0; i < 6; ++i) sinks.push_back(MakeSink(&order_, std::to_string(i)));
  // Past the first four slots the array grows.
  for (DWORD i = 0; i < 5; ++i) EXPECT_EQ(Advise(sinks[i]), i + 1);
  // One reference belongs to the test and one to the connection.
  EXPECT_EQ(sinks[0]->refCount(), 2u);

  EXPECT_EQ(point_->Unadvise(1), S_OK);
  EXPECT_EQ(sinks[0]->refCount(), 1u);
  // None of these names a connection: 0 lies below the first cookie, 1 was freed just above, and 9
  // and the last value lie beyond the slots in use.
  for (DWORD cookie : {0u, 1u, 9u, 0xFEFEFEFEu}) {
    EXPECT_EQ(point_->Unadvise(cookie), CONNECT_E_NOCONNECTION) << cookie;
  }
  // The freed slot 1 is filled before a new one is added, so a cookie may come to name a different
  // sink after its Unadvise.
  EXPECT_EQ(Advise(sinks[5]), 1u);

  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point_->EnumConnections(connections.put()), S_OK);
  CONNECTDATA data[8] = {};
  ULONG fetched = 0;
  EXPECT_EQ(connections->Next(8, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 5u);
  const DWORD cookies[] = {1, 2, 3, 4, 5};
  // Slot 1 now belongs to sink 5, the last one connected, while slots 2 to 5 still hold sinks 1 to
  // 4. The enumeration therefore follows slots and not the order of connecting.
  const size_t owners[] = {5, 1, 2, 3, 4};
  for (ULONG i = 0; i < fetched; ++i) {
    EXPECT_EQ(data[i].dwCookie, cookies[i]);
    EXPECT_EQ(data[i].pUnk, static_cast<IDispatch*>(sinks[owners[i]].get()));
    data[i].pUnk->Release();
  }
  ComPtr<IEnumConnections> clone;
  ASSERT_EQ(connections->Clone(clone.put()), S_OK);
  // The clone takes over the position of its source, which has already passed all five
  // connections, so it has nothing left to give.
  EXPECT_EQ(clone->Next(1, data, nullptr), S_FALSE);
  // Both enumerators go before the counts are checked, so that only the connections themselves can
  // account for extra references.
  connections = nullptr;
  clone = nullptr;

  // The manager's end releases every sink still connected.
  point_ = nullptr;
  manager_ = nullptr;
  for (const auto& sink : sinks) EXPECT_EQ(sink->refCount(), 1u);
}

TEST_F(ChannelEventsTest, EventsReachEverySinkInSlotOrder) {
  // The first sink answers E_FAIL to check that one failing client neither stops the later sinks
  // nor changes the S_OK of the Fire methods.
  const ComPtr<ChannelEventsRecorder> first = MakeSink(&order_, "first", E_FAIL);
  const ComPtr<ChannelEventsRecorder> gone = MakeSink(&order_, "gone");
  const ComPtr<ChannelEventsRecorder> third = MakeSink(&order_, "third");
  Advise(first);
  const DWORD goneCookie = Advise(gone);
  Advise(third);
  ASSERT_EQ(point_->Unadvise(goneCookie), S_OK);

  CServiceManager* object = Object(manager_.get());
  const Bstr channel(L"Weather");
  const Bstr status(L"Downloading 3 of 7");
  EXPECT_EQ(object->Fire_ChannelStatus(channel.get(), status.get()), S_OK);
  EXPECT_EQ(object->Fire_ChannelDownloadComplete(channel.get()), S_OK);
  EXPECT_EQ(object->Fire_ChannelUpdatesComplete(nullptr), S_OK);

  // Three events reach two sinks each. The slot freed in the middle is passed over, and the sinks
  // alternate because each event goes to all of them before the next is fired.
  EXPECT_EQ(order_,
            (std::vector<std::string>{"first", "third", "first", "third", "first", "third"}));
  EXPECT_TRUE(gone->received.empty());
  for (const auto& sink : {first, third}) {
    ASSERT_EQ(sink->received.size(), 3u);
    for (const ChannelEventsRecorder::Call& call : sink->received) {
      // The type stays VT_BSTR even for the null channel of the last event, so a sink sees a null
      // string and not an empty variant.
      for (VARTYPE type : call.types) EXPECT_EQ(type, VT_BSTR) << call.id;
      EXPECT_TRUE(call.withResult) << call.id;
    }
    const ChannelEventsRecorder::Call& statusCall = sink->received[0];
    EXPECT_EQ(statusCall.id, 1);
    // Automation passes arguments last to first, so the status comes before the channel. The third
    // sink must see both texts although the first has already cleared its own arguments.
    EXPECT_EQ(statusCall.arguments, (std::vector<std::wstring>{L"Downloading 3 of 7", L"Weather"}));
    EXPECT_EQ(statusCall.locale, static_cast<LCID>(LOCALE_USER_DEFAULT));
    EXPECT_EQ(statusCall.flags, DISPATCH_METHOD);
    EXPECT_TRUE(statusCall.nullIid);
    EXPECT_EQ(statusCall.named, 0u);
    EXPECT_EQ(sink->received[1].id, 3);
    EXPECT_EQ(sink->received[1].arguments, std::vector<std::wstring>{L"Weather"});
    EXPECT_EQ(sink->received[2].id, 6);
    EXPECT_EQ(sink->received[2].arguments, std::vector<std::wstring>{L"(null)"});
  }
}

}  // namespace
}  // namespace rlu::test
