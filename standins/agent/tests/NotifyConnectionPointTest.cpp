// The notification object's connection point, in process: cookies, refusals, enumeration and the
// firing of an event to every advised sink.
#include <gtest/gtest.h>
#include <olectl.h>

#include <functional>

#include "CChNotify.h"
#include "NotifySources.h"
#include "RecordingSink.h"
#include "com/Variant.h"

namespace rld {
namespace {

using test::ReceivedEvent;
using test::RecordingSink;

class NotifyConnectionPointTest : public ::testing::Test {
 protected:
  // The container reference is local and goes when SetUp returns, so afterwards the test holds the
  // notification object only through notify and point. Releasing those two must be enough to end
  // it, which the release test relies on.
  void SetUp() override {
    ASSERT_EQ(CChNotify::Create(&notify, &sources), S_OK);
    rlu::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(notify.as(&container), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(DIID__IChNotifyEvents, point.put()), S_OK);
  }

  rlu::ComPtr<RecordingSink> Sink(HRESULT answer = S_OK) {
    // A ComPtr made from a raw pointer adds a reference, so the sink handed back has a count of
    // exactly 1.
    rlu::ComPtr<RecordingSink> sink =
        rlu::ComPtr<RecordingSink>(new RecordingSink(answer));  // starts at no reference
    return sink;
  }

  // Starts from -1 so that a call that answers S_OK without writing the count cannot pass for a
  // real number.
  long Count() {
    long count = -1;
    EXPECT_EQ(notify->ConnectionCount(&count), S_OK);
    return count;
  }

  // Declared first so that it is destroyed last: members go in reverse order, and notify was
  // created with a pointer to it.
  NotifySources sources;
  rlu::ComPtr<IChNotify> notify;
  rlu::ComPtr<IConnectionPoint> point;
};

TEST_F(NotifyConnectionPointTest, AnswersOnlyItsEventsAndRefusesBadArguments) {
  rlu::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(notify.as(&container), S_OK);
  rlu::ComPtr<IConnectionPoint> other;
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, other.put()), CONNECT_E_NOCONNECTION);
  EXPECT_FALSE(other);
  IID iid{};
  EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, DIID__IChNotifyEvents);
  rlu::ComPtr<IConnectionPointContainer> back;
  EXPECT_EQ(point->GetConnectionPointContainer(back.put()), S_OK);
  EXPECT_EQ(back.get(), container.get());

  // A value other than 0 at the start shows that the refused Advise itself clears the cookie.
  DWORD cookie = 99;
  EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
  EXPECT_EQ(cookie, 0u);
  // A live COM object that is no sink for these events, so the refusal is about the interface and
  // not about a null pointer.
  rlu::ComPtr<IUnknown> notASink(static_cast<IUnknown*>(notify.get()));
  EXPECT_EQ(point->Advise(notASink.get(), &cookie), CONNECT_E_CANNOTCONNECT);
  // Both Advise calls failed, so no slot is taken: even 1, the first cookie a connection would
  // get, is unknown here.
  for (DWORD bad : {0ul, 1ul, 7ul}) EXPECT_EQ(point->Unadvise(bad), CONNECT_E_NOCONNECTION) << bad;
}

TEST_F(NotifyConnectionPointTest, CookiesAreSlotsAndAFreedSlotIsReused) {
  auto first = Sink(), second = Sink(), third = Sink();
  DWORD a = 0, b = 0, c = 0;
  ASSERT_EQ(point->Advise(first.get(), &a), S_OK);
  ASSERT_EQ(point->Advise(second.get(), &b), S_OK);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(first->refCount(), 2u);  // ours and the connection's
  EXPECT_EQ(point->Unadvise(a), S_OK);
  EXPECT_EQ(first->refCount(), 1u);
  EXPECT_EQ(point->Unadvise(a), CONNECT_E_NOCONNECTION);
  // Slot 1 is free and slot 2 still taken, so the third sink gets cookie 1 and not 3.
  ASSERT_EQ(point->Advise(third.get(), &c), S_OK);
  EXPECT_EQ(c, 1u);
  EXPECT_EQ(Count(), 2);

  rlu::ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(connections.put()), S_OK);
  CONNECTDATA data[3] = {};
  ULONG fetched = 0;
  // Asking for three when two are connected gives S_FALSE with fetched at 2, which is a short
  // answer and not an error.
  EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  // The order is by slot and not by time: the third sink, advised last, comes first because it
  // took over cookie 1.
  EXPECT_EQ(data[0].dwCookie, 1u);
  EXPECT_EQ(data[1].dwCookie, 2u);
  // Next hands the caller a reference on each pUnk, and CONNECTDATA is a plain struct that
  // releases nothing.
  for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
}

TEST_F(NotifyConnectionPointTest, AnEventReachesEverySinkInOrderEvenPastAFailingOne) {
  // The failing sink is advised first, so a loop that stopped at its E_FAIL would leave the second
  // one without the event.
  auto failing = Sink(E_FAIL), second = Sink(), gone = Sink();
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(failing.get(), &cookie), S_OK);
  ASSERT_EQ(point->Advise(second.get(), &cookie), S_OK);
  ASSERT_EQ(point->Advise(gone.get(), &cookie), S_OK);
  // The three calls share one variable, which now holds the cookie of the last sink advised, so
  // this disconnects only `gone`.
  ASSERT_EQ(point->Unadvise(cookie), S_OK);

  std::vector<VARIANT> args(3);
  rlu::Variant channel(L"Tarn0"), text(L"Downloading");
  // VARIANT has no destructor and its copy shares the string, so channel and text must live until
  // Fire returns.
  args[0] = channel.value();
  ::VariantInit(&args[1]);
  args[1].vt = VT_I4;
  args[1].lVal = 15522;
  args[2] = text.value();
  sources.Fire(1, args);

  // Fire takes the arguments in declaration order. The sink walks rgvarg from its last entry to
  // its first, so this order comes out only if Invoke was given them reversed, as IDispatch
  // requires.
  const std::vector<ReceivedEvent> expected = {{1, {"Tarn0", "#15522", "Downloading"}}};
  EXPECT_EQ(failing->received, expected);
  EXPECT_EQ(second->received, expected);
  EXPECT_TRUE(gone->received.empty());
}

TEST_F(NotifyConnectionPointTest, ANotificationObjectLeavesTheSourcesWhenReleased) {
  auto sink = Sink();
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
  point = nullptr;
  notify = nullptr;  // the connection's reference on the sink goes with it
  EXPECT_EQ(sink->refCount(), 1u);
  // Firing after the release shows that the sources no longer reach the released object or its
  // sink.
  sources.Fire(2, {});
  EXPECT_TRUE(sink->received.empty());
}

// The agent ends when its last notification object goes: an enumerator a client still holds keeps
// its notification object, or the agent would never hear that its last object has gone.
TEST(NotifyConnectionEnumerators, KeepTheirNotificationObjectUntilTheyGo) {
  using Enumerate = std::function<rlu::ComPtr<IUnknown>(IConnectionPointContainer*)>;
  const struct {
    const char* name;
    Enumerate enumerate;
  } kCases[] = {
      {"connections",
       [](IConnectionPointContainer* container) {
         rlu::ComPtr<IConnectionPoint> point;
         EXPECT_EQ(container->FindConnectionPoint(DIID__IChNotifyEvents, point.put()), S_OK);
         // The point and the first enumerator are released when the lambda returns, so the clone
         // alone must keep the notification object alive.
         rlu::ComPtr<IEnumConnections> made, clone;
         EXPECT_EQ(point->EnumConnections(made.put()), S_OK);
         EXPECT_EQ(made->Clone(clone.put()), S_OK);
         return rlu::ComPtr<IUnknown>(clone.get());
       }},
      {"connection points",
       [](IConnectionPointContainer* container) {
         rlu::ComPtr<IEnumConnectionPoints> made, clone;
         EXPECT_EQ(container->EnumConnectionPoints(made.put()), S_OK);
         EXPECT_EQ(made->Clone(clone.put()), S_OK);
         return rlu::ComPtr<IUnknown>(clone.get());
       }},
  };
  for (const auto& c : kCases) {
    int gone = 0;
    // The callback counts how often the sources report that their last notification object has
    // gone.
    NotifySources sources([&] { ++gone; });
    rlu::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(CChNotify::CreateInstance(nullptr, IID_IConnectionPointContainer,
                                        container.put_void(), &sources),
              S_OK);
    rlu::ComPtr<IUnknown> enumerator = c.enumerate(container.get());
    ASSERT_TRUE(enumerator) << c.name;
    // From here the enumerator is the only thing holding the object: the count must stay 0 now and
    // become 1, once, when the enumerator goes.
    container = nullptr;
    EXPECT_EQ(gone, 0) << c.name;
    enumerator = nullptr;
    EXPECT_EQ(gone, 1) << c.name;
  }
}

}  // namespace
}  // namespace rld
