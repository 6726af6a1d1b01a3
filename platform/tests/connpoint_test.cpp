// Connection points: finding and enumerating them, connecting sinks,
// raising events to every sink (also while sinks change the connections
// or call back), and the host's sink built from an event map.
#include "platform/connpoint.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Three distinct interface IDs: Source offers connection points for the first two, and none for
// the third, which serves as the interface nobody supports.
const IID kEvents = {0x3C0E1A55, 0x1F20, 0x4B7D, {0x81, 0x12, 0x55, 0x0A, 0x9E, 0x47, 0x3D, 0x01}};
const IID kOtherEvents = {0x3C0E1A55, 0x1F20, 0x4B7D, {0x81, 0x12, 0x55, 0x0A, 0x9E, 0x47, 0x3D, 0x02}};
const IID kNobodysEvents = {0x3C0E1A55, 0x1F20, 0x4B7D, {0x81, 0x12, 0x55, 0x0A, 0x9E, 0x47, 0x3D, 0x03}};

// Reads an object's current reference count without changing it: AddRef raises it by one and
// Release returns the lowered count. An object held once gives 2 and then 1, so the result is 1.
ULONG RefsOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// A component with two event interfaces; its three raisers send the events
// of the first without parameters.
class Source : public PlatformComObject<IDispatch> {
 public:
  // Counts live Source objects, so each test can check that the last Release really destroyed the
  // component.
  static int s_alive;
  Source() { ++s_alive; }

  // The connection points answer for the container interface first; every other IID falls through
  // to the base object.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (SUCCEEDED(m_points.QueryContainer(iid, object))) return S_OK;
    return PlatformComObject<IDispatch>::QueryInterface(iid, object);
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  void FireBeginPrintPreview() { m_points.FireEvent(1); }
  void FireEndPrintPreview() { m_points.FireEvent(2); }
  void FireTextChanged() { m_points.FireEvent(3); }

  // The IID order given here is the order the point enumerator returns, as the first test checks:
  // kEvents, then kOtherEvents.
  PlatformConnectionPoints m_points{this, {kEvents, kOtherEvents}};
  bool m_fireWhenGoing = false;  // as a control whose window ends with it

 protected:
  // With m_fireWhenGoing set, the destructor raises event 2 to the sinks still connected, before
  // s_alive drops.
  ~Source() override {
    if (m_fireWhenGoing) FireEndPrintPreview();
    --s_alive;
  }
  // Only IDispatch is claimed here, because the container interface is answered through m_points
  // in QueryInterface.
  bool Implements(REFIID iid) const override { return iid == IID_IDispatch; }
};
int Source::s_alive = 0;

// Drops the container reference before returning, so the caller owns only the returned point. If
// the interface has no point, the result stays null.
IConnectionPoint* PointOf(Source* source, REFIID iid) {
  IConnectionPointContainer* container = nullptr;
  EXPECT_EQ(source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPoint* point = nullptr;
  container->FindConnectionPoint(iid, &point);
  container->Release();
  return point;
}

// A sink that writes "<name>:<event id>" into a shared log for each event.
PlatformEventSink* LoggingSink(std::vector<std::string>& log, const std::string& name) {
  // The name is copied into each handler and the log is held by reference, so the log must outlive
  // the sink.
  auto note = [&log, name](DISPID id) {
    return [&log, name, id](const DISPPARAMS&) { log.push_back(name + ":" + std::to_string(id)); };
  };
  return PlatformEventSink::New(kEvents, {{1, note(1)}, {2, note(2)}, {3, note(3)}});
}

TEST(ConnectionPoints, FoundByInterfaceAndEnumeratedInOrder) {
  Source* source = new Source;
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  // The pointer is set to a non-null value first, so the next check proves that a failed lookup
  // writes nullptr.
  IConnectionPoint* point = reinterpret_cast<IConnectionPoint*>(1);
  EXPECT_EQ(container->FindConnectionPoint(kNobodysEvents, &point), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point, nullptr);
  ASSERT_EQ(container->FindConnectionPoint(kOtherEvents, &point), S_OK);
  IID iid{};
  EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_TRUE(iid == kOtherEvents);
  // The point leads back to the container, whose identity is the component's.
  IConnectionPointContainer* back = nullptr;
  ASSERT_EQ(point->GetConnectionPointContainer(&back), S_OK);
  EXPECT_EQ(back, container);
  IUnknown* identity = nullptr;
  ASSERT_EQ(back->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(source));
  identity->Release();
  back->Release();
  point->Release();

  IEnumConnectionPoints* points = nullptr;
  ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
  IConnectionPoint* got[3] = {nullptr, nullptr, nullptr};
  ULONG fetched = 0;
  // Asking for three points when only two exist returns S_FALSE, with fetched set to 2.
  EXPECT_EQ(points->Next(3, got, &fetched), S_FALSE);  // only two
  ASSERT_EQ(fetched, 2u);
  got[0]->GetConnectionInterface(&iid);
  EXPECT_TRUE(iid == kEvents);
  got[1]->GetConnectionInterface(&iid);
  EXPECT_TRUE(iid == kOtherEvents);
  got[0]->Release();
  got[1]->Release();
  // The enumerator is exhausted after the two, so even one more gives S_FALSE.
  EXPECT_EQ(points->Next(1, got, nullptr), S_FALSE);
  EXPECT_EQ(points->Next(2, got, nullptr), E_POINTER);  // more than one needs the count
  EXPECT_EQ(points->Reset(), S_OK);
  // After Reset and Skip(1) the position is the second point, and the clone starts there too.
  EXPECT_EQ(points->Skip(1), S_OK);
  IEnumConnectionPoints* copy = nullptr;
  ASSERT_EQ(points->Clone(&copy), S_OK);
  EXPECT_EQ(copy->Next(1, got, nullptr), S_OK);  // the copy goes on from where the original was
  got[0]->GetConnectionInterface(&iid);
  EXPECT_TRUE(iid == kOtherEvents);
  got[0]->Release();
  // The original is still at position 1, so only one point is left to skip, and Skip(2) gives
  // S_FALSE.
  EXPECT_EQ(points->Skip(2), S_FALSE);
  copy->Release();
  points->Release();
  container->Release();
  EXPECT_EQ(RefsOf(source), 1u);  // every reference given out came back
  source->Release();
  EXPECT_EQ(Source::s_alive, 0);
}

TEST(ConnectionPoints, AdviseHoldsTheSinkUntilUnadviseOrTheEnd) {
  Source* source = new Source;
  IConnectionPoint* point = PointOf(source, kEvents);
  std::vector<std::string> log;
  PlatformEventSink* a = LoggingSink(log, "a");
  PlatformEventSink* b = LoggingSink(log, "b");
  // A sink of another interface cannot connect, and is not kept.
  PlatformEventSink* stranger = PlatformEventSink::New(kNobodysEvents, {});
  // Seeded with 99 so that the refused Advise below is shown to zero the cookie.
  DWORD cookie = 99;
  EXPECT_EQ(point->Advise(stranger, &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  // A count of 1 means the refused sink was never AddRef'd by the point.
  EXPECT_EQ(RefsOf(stranger), 1u);
  EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);

  DWORD ca = 0, cb = 0;
  ASSERT_EQ(point->Advise(a, &ca), S_OK);
  ASSERT_EQ(point->Advise(b, &cb), S_OK);
  EXPECT_NE(ca, 0u);
  EXPECT_NE(ca, cb);
  // One reference is the test's and one is the point's.
  EXPECT_EQ(RefsOf(a), 2u);
  EXPECT_EQ(source->m_points.GetConnectionCount(kEvents), 2u);
  EXPECT_EQ(source->m_points.GetConnectionCount(kOtherEvents), 0u);

  IEnumConnections* connections = nullptr;
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  CONNECTDATA data[2] = {};
  ULONG fetched = 0;
  EXPECT_EQ(connections->Next(2, data, &fetched), S_OK);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(data[0].dwCookie, ca);
  EXPECT_EQ(data[0].pUnk, static_cast<IUnknown*>(a));
  EXPECT_EQ(data[1].dwCookie, cb);
  EXPECT_EQ(RefsOf(a), 4u);  // the point's, the enumerator's, the one handed out
  data[0].pUnk->Release();
  data[1].pUnk->Release();
  connections->Release();
  EXPECT_EQ(RefsOf(a), 2u);

  struct Case {
    DWORD cookie;
    HRESULT hr;
  } unadvise[] = {{0, CONNECT_E_NOCONNECTION}, {cb + 100, CONNECT_E_NOCONNECTION}, {ca, S_OK},
                  {ca, CONNECT_E_NOCONNECTION}};
  for (const Case& c : unadvise) EXPECT_EQ(point->Unadvise(c.cookie), c.hr) << c.cookie;
  EXPECT_EQ(RefsOf(a), 1u);
  // A later cookie is new, never the one given back.
  DWORD again = 0;
  ASSERT_EQ(point->Advise(a, &again), S_OK);
  EXPECT_NE(again, ca);
  EXPECT_NE(again, cb);

  source->FireTextChanged();
  // Events follow advise order: b stayed connected while a was re-advised after it, so b hears
  // first.
  EXPECT_EQ(log, (std::vector<std::string>{"b:3", "a:3"}));
  // The component going releases the sinks it still holds.
  point->Release();
  source->Release();
  EXPECT_EQ(Source::s_alive, 0);
  // Destroying the source released the point's reference on each sink, leaving only the test's.
  EXPECT_EQ(RefsOf(a), 1u);
  EXPECT_EQ(RefsOf(b), 1u);
  a->Release();
  b->Release();
  stranger->Release();
}

TEST(ConnectionPoints, EventsReachEverySinkWithTheirIdAndArguments) {
  Source* source = new Source;
  std::vector<std::string> log;
  PlatformEventSink* a = LoggingSink(log, "a");
  // Handles event 7 of the other interface only; reads its argument.
  LONG seen = 0;
  PlatformEventSink* other = PlatformEventSink::New(kOtherEvents, {{7, [&seen](const DISPPARAMS& p) {
                                                                      ASSERT_EQ(p.cArgs, 1u);
                                                                      seen = p.rgvarg[0].lVal;
                                                                    }}});
  // Throws on event 2; the other sinks still hear it.
  PlatformEventSink* thrower =
      PlatformEventSink::New(kEvents, {{2, [](const DISPPARAMS&) { throw std::runtime_error("sink broke"); }}});
  DWORD c1 = 0, c2 = 0, c3 = 0;
  // thrower is advised before a, so its throw on event 2 happens before a is reached. a still
  // logging "a:2" shows that the exception does not stop the remaining sinks.
  ASSERT_EQ(PlatformConnectionAdvise(source, kEvents, thrower, &c1), S_OK);
  ASSERT_EQ(PlatformConnectionAdvise(source, kEvents, a, &c2), S_OK);
  ASSERT_EQ(PlatformConnectionAdvise(source, kOtherEvents, other, &c3), S_OK);

  source->FireBeginPrintPreview();
  source->FireEndPrintPreview();
  source->FireTextChanged();
  // thrower maps only event 2, so events 1 and 3 reach it as unmapped ids and add nothing to the
  // log.
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2", "a:3"}));
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_I4;
  arg.lVal = 42;
  // The fields are the argument array, no named-argument IDs, one argument and zero named
  // arguments.
  DISPPARAMS params{&arg, nullptr, 1, 0};
  EXPECT_EQ(source->m_points.Fire(kOtherEvents, 7, &params), S_OK);
  EXPECT_EQ(seen, 42);
  // Raising on an interface the component has no point for fails as an argument error instead of
  // doing nothing.
  EXPECT_EQ(source->m_points.Fire(kNobodysEvents, 7, &params), E_INVALIDARG);
  EXPECT_EQ(log.size(), 3u);  // the other interface's event went to its own sinks only

  EXPECT_EQ(PlatformConnectionUnadvise(source, kEvents, c2), S_OK);
  // The cookie was consumed by the first Unadvise, so repeating it finds no connection.
  EXPECT_EQ(PlatformConnectionUnadvise(source, kEvents, c2), CONNECT_E_NOCONNECTION);
  source->FireTextChanged();
  EXPECT_EQ(log.size(), 3u);
  source->Release();
  a->Release();
  other->Release();
  thrower->Release();
}

TEST(ConnectionPoints, HelpersReportWhatTheSourceLacks) {
  std::vector<std::string> log;
  PlatformEventSink* sink = LoggingSink(log, "s");
  DWORD cookie = 5;
  // A component without connection points.
  PlatformEventSink* plain = PlatformEventSink::New(kOtherEvents, {});
  // plain is a sink, not a container, so the helper cannot reach any connection point and still
  // zeroes the cookie.
  EXPECT_EQ(PlatformConnectionAdvise(plain, kEvents, sink, &cookie), E_NOINTERFACE);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(PlatformConnectionAdvise(nullptr, kEvents, sink, &cookie), E_POINTER);
  Source* source = new Source;
  // Two failures are told apart: no point exists for the interface, or the point exists but the
  // sink's interface does not match it.
  EXPECT_EQ(PlatformConnectionAdvise(source, kNobodysEvents, sink, &cookie), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(PlatformConnectionAdvise(source, kOtherEvents, sink, &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(PlatformConnectionUnadvise(plain, kEvents, 1), E_NOINTERFACE);
  // Neither the source nor the sink keeps a reference after the failed attempts.
  EXPECT_EQ(RefsOf(source), 1u);
  EXPECT_EQ(RefsOf(sink), 1u);
  source->Release();
  plain->Release();
  sink->Release();
}

TEST(EventSink, AnswersItsInterfaceAndItsMapOnly) {
  int heard = 0;
  PlatformEventSink* sink = PlatformEventSink::New(kEvents, {{3, [&heard](const DISPPARAMS&) { ++heard; }},
                                                             {4, [](const DISPPARAMS&) { throw 7; }}});
  void* object = nullptr;
  EXPECT_EQ(sink->QueryInterface(kEvents, &object), S_OK);
  // A successful QueryInterface handed out a reference, which is given back here.
  static_cast<IUnknown*>(object)->Release();
  EXPECT_EQ(sink->QueryInterface(kOtherEvents, &object), E_NOINTERFACE);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXCEPINFO exception{};
  EXPECT_EQ(sink->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  // A null DISPPARAMS is accepted just like an empty one.
  EXPECT_EQ(sink->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(sink->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  // A thrown value of any type becomes DISP_E_EXCEPTION with scode E_FAIL written to the caller's
  // EXCEPINFO. The BSTRs it filled are freed below.
  EXPECT_EQ(sink->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &exception, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, E_FAIL);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  sink->Release();
}

// What a sink does while an event is being raised.
TEST(ConnectionPoints, SinksMayChangeConnectionsOrCallBackDuringAnEvent) {
  enum class Act { UnadviseSelf, UnadviseNext, AdviseNew, RaiseAgain, ReleaseSource };
  struct Case {
    const char* what;
    Act act;
    std::vector<std::string> first;   // the log of the first event
    std::vector<std::string> second;  // what the next event adds
  } cases[] = {
      {"unadvises itself", Act::UnadviseSelf, {"a:3", "b:3", "c:3"}, {"b:3", "c:3"}},
      {"unadvises the next sink", Act::UnadviseNext, {"a:3", "c:3"}, {"a:3", "c:3"}},
      {"advises a new sink", Act::AdviseNew, {"a:3", "b:3", "c:3"}, {"a:3", "b:3", "c:3", "n:3"}},
      {"raises another event", Act::RaiseAgain, {"a:3", "a:2", "b:2", "c:2", "b:3", "c:3"},
       {"a:3", "b:3", "c:3"}},
      // The component ends inside the first sink: the others are not called.
      {"releases the last host reference", Act::ReleaseSource, {"a:3"}, {}},
  };
  for (const Case& c : cases) {
    Source* source = new Source;
    std::vector<std::string> log;
    PlatformEventSink* b = LoggingSink(log, "b");
    PlatformEventSink* cs = LoggingSink(log, "c");
    PlatformEventSink* n = LoggingSink(log, "n");
    DWORD ca = 0, cb = 0, cc = 0, cn = 0;
    bool acted = false;
    // Only a acts. It handles event 3 and logs event 2 so that a nested raise can be seen.
    PlatformEventSink* a = PlatformEventSink::New(
        kEvents, {{2, [&](const DISPPARAMS&) { log.push_back("a:2"); }},
                  {3, [&](const DISPPARAMS&) {
                     log.push_back("a:3");
                     // acted makes the action happen once, so the second FireTextChanged and the
                     // nested raise only log.
                     if (acted) return;
                     acted = true;
                     switch (c.act) {
                       case Act::UnadviseSelf: PlatformConnectionUnadvise(source, kEvents, ca); break;
                       case Act::UnadviseNext: PlatformConnectionUnadvise(source, kEvents, cb); break;
                       case Act::AdviseNew: PlatformConnectionAdvise(source, kEvents, n, &cn); break;
                       case Act::RaiseAgain: source->FireEndPrintPreview(); break;
                       case Act::ReleaseSource: source->Release(); break;
                     }
                   }}});
    PlatformConnectionAdvise(source, kEvents, a, &ca);
    PlatformConnectionAdvise(source, kEvents, b, &cb);
    PlatformConnectionAdvise(source, kEvents, cs, &cc);
    a->Release();  // the point keeps it: a sink that unadvises itself lives to the end of its call

    source->FireTextChanged();
    EXPECT_EQ(log, c.first) << c.what;
    log.clear();
    // The source is already destroyed, so no second event is raised. The point released b, leaving
    // the test's reference only.
    if (c.act == Act::ReleaseSource) {
      EXPECT_EQ(Source::s_alive, 0) << c.what;
      EXPECT_EQ(RefsOf(b), 1u) << c.what;
    } else {
      source->FireTextChanged();
      EXPECT_EQ(log, c.second) << c.what;
      source->Release();
    }
    EXPECT_EQ(Source::s_alive, 0) << c.what;
    b->Release();
    cs->Release();
    // n is released in every case, whether or not it was advised.
    n->Release();
  }
}

// A component may raise events while it is being destroyed: the raising
// counts no references on it, so it is not ended a second time.
TEST(ConnectionPoints, EventsRaisedWhileTheComponentGoes) {
  Source* source = new Source;
  source->m_fireWhenGoing = true;
  std::vector<std::string> log;
  PlatformEventSink* a = LoggingSink(log, "a");
  DWORD cookie = 0;
  ASSERT_EQ(PlatformConnectionAdvise(source, kEvents, a, &cookie), S_OK);
  // The last Release runs the destructor, which raises event 2. a hears it, and the component is
  // destroyed only once.
  source->Release();
  EXPECT_EQ(Source::s_alive, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a:2"}));
  // After destruction the point's reference on a is gone and only the test's remains.
  EXPECT_EQ(RefsOf(a), 1u);
  a->Release();
}

}  // namespace
