// The connection point's options for servers whose clients are other processes, and the
// enumerators' rules for the count of items asked with no count to answer in.
#include <gtest/gtest.h>
#include <ocidl.h>
#include <olectl.h>

#include "com/ComObject.h"
#include "com/ConnectionPoint.h"
#include "com/EventSink.h"

namespace rlu {
namespace {

// A container with one point for IDispatch sinks.
class Container final : public ComObject<Container, IConnectionPointContainer> {
 public:
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) noexcept override { return E_NOTIMPL; }
  STDMETHODIMP FindConnectionPoint(REFIID, IConnectionPoint**) noexcept override {
    return E_NOTIMPL;
  }

  // Public so that the tests can call the point directly; the container's own two methods are
  // stubs and take no part.
  ConnectionPoint point;
  // Answers every sink's call with this.
  HRESULT sinkAnswer = S_OK;
  // Counts callbacks over the container's whole life, not for one Fire, so two rounds that both
  // reach a sink leave 2 here.
  int calls = 0;

  // Hands sinkAnswer to the point as if the sink had given it. The sink itself is not called,
  // which lets a test play a dead client with a live object.
  void Fire() {
    point.ForEachSink([&](IUnknown&) {
      ++calls;
      return sinkAnswer;
    });
  }

 private:
  friend class ComObject<Container, IConnectionPointContainer>;
  explicit Container(ConnectionPointOptions options) : point(*this, IID_IDispatch, options) {}
  ~Container() override = default;
};

class Sink final : public EventSink<Sink, IID_IDispatch> {
 public:
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) noexcept override {
    return E_NOTIMPL;
  }
};

// The downcast holds because the object was made by Container::Create just above.
ComPtr<Container> MakeContainer(ConnectionPointOptions options) {
  ComPtr<IConnectionPointContainer> made;
  EXPECT_EQ(Container::Create(&made, options), S_OK);
  return ComPtr<Container>(static_cast<Container*>(made.get()));
}

// With drop on and RPC_E_DISCONNECTED, the first Fire counts 1 and the point lets the sink go, so
// the second Fire finds nobody, calls stays 1 and the cookie is no longer known. With E_FAIL the
// sink stays: calls reaches 2 and Unadvise succeeds.
TEST(ConnectionPoint, DropsASinkWhoseClientHasGoneOnlyWhenAskedTo) {
  const struct {
    bool drop;
    HRESULT answer;
    std::size_t left;
  } kCases[] = {
      {true, RPC_E_DISCONNECTED, 0},
      {true, RPC_E_SERVER_DIED_DNE, 0},
      {true, HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), 0},
      {true, E_FAIL, 1},  // a sink that fails is still there
      {false, RPC_E_DISCONNECTED, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "drop " << c.drop << ", answer " << std::hex << c.answer);
    ComPtr<Container> container = MakeContainer({.dropGoneSinks = c.drop});
    ComPtr<IDispatch> sink;
    ASSERT_EQ(Sink::Create(&sink), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(container->point.Advise(sink.get(), &cookie), S_OK);

    container->sinkAnswer = c.answer;
    container->Fire();
    EXPECT_EQ(container->point.ConnectionCount(), c.left);
    // The 1 is the test's own pointer; the point adds one while the sink is advised. A drop that
    // forgot to release would leave 2 here.
    EXPECT_EQ(static_cast<Sink*>(sink.get())->refCount(), 1 + c.left);
    container->Fire();
    EXPECT_EQ(container->calls, c.left ? 2 : 1);
    EXPECT_EQ(container->point.Unadvise(cookie), c.left ? S_OK : CONNECT_E_NOCONNECTION);
  }
}

TEST(ConnectionPoint, EnumeratorsHoldTheContainerOnlyWhenAskedTo) {
  for (const bool hold : {true, false}) {
    SCOPED_TRACE(hold);
    ComPtr<Container> container = MakeContainer({.enumeratorsHoldContainer = hold});
    const ULONG before = container->refCount();
    ComPtr<IEnumConnections> connections, clone;
    ASSERT_EQ(container->point.EnumConnections(connections.put()), S_OK);
    ASSERT_EQ(connections->Clone(clone.put()), S_OK);
    // The clone must take a reference of its own, or it could outlive the container: hence 2, not
    // 1.
    EXPECT_EQ(container->refCount(), before + (hold ? 2 : 0));

    ComPtr<IEnumConnectionPoints> points;
    ComPtr<IUnknown> owner = hold ? ComPtr<IUnknown>(container.get()) : ComPtr<IUnknown>();
    ASSERT_EQ(EnumerateConnectionPoints({ComPtr<IConnectionPoint>(&container->point)}, points.put(),
                                        owner),
              S_OK);
    // Let go first, so that the count below shows just what the enumerators hold: two from the
    // connection enumerators, one from the owner given to points and one from the listed point
    // make 4. Without holding, the listed point's 1 remains.
    owner = nullptr;
    // The listed point counts on its container as well.
    EXPECT_EQ(container->refCount(), before + (hold ? 4 : 1));
    connections = nullptr;
    clone = nullptr;
    points = nullptr;
    EXPECT_EQ(container->refCount(), before);
  }
}

// A caller may leave out the count fetched only when it asks for one item.
TEST(ComEnumerator, NeedsACountFetchedForAnythingButOneItem) {
  ComPtr<Container> container = MakeContainer({});
  ComPtr<IDispatch> sink;
  ASSERT_EQ(Sink::Create(&sink), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(container->point.Advise(sink.get(), &cookie), S_OK);
  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(container->point.EnumConnections(connections.put()), S_OK);

  CONNECTDATA data[2] = {};
  EXPECT_EQ(connections->Next(0, data, nullptr), E_POINTER);
  EXPECT_EQ(connections->Next(2, data, nullptr), E_POINTER);
  EXPECT_EQ(connections->Next(1, nullptr, nullptr), E_POINTER);
  // The refused calls must not have moved the enumerator: the one connection is still to come.
  ASSERT_EQ(connections->Next(1, data, nullptr), S_OK);
  EXPECT_EQ(data[0].dwCookie, cookie);
  // Next gives the caller a reference with pUnk, which the caller must release.
  data[0].pUnk->Release();
  EXPECT_EQ(connections->Next(1, data, nullptr), S_FALSE);
}

}  // namespace
}  // namespace rlu
