// Connection points, their enumerators, the host's event sink and the
// helpers that connect one to a component.
#include "platform/connpoint.h"

#include <algorithm>
#include <utility>

#include "platform/dispatchtable.h"

extern "C" {
const IID IID_IConnectionPointContainer = {
    0x9B7FC5FA, 0xAEBB, 0x431A, {0x9A, 0xE0, 0xB1, 0x85, 0x4D, 0x9F, 0x62, 0xD0}};
const IID IID_IConnectionPoint = {0x74256C60, 0xFE99, 0x4F10, {0xB2, 0xE7, 0x2B, 0xBB, 0xB4, 0x49, 0xAE, 0xA9}};
const IID IID_IEnumConnections = {0x0D18B3C5, 0xBBAF, 0x44CC, {0xB8, 0xD4, 0x8C, 0x1B, 0x29, 0xC2, 0x52, 0x1E}};
const IID IID_IEnumConnectionPoints = {
    0x58CFF3EB, 0xB50D, 0x46F8, {0x89, 0x99, 0xD8, 0x88, 0x95, 0xC4, 0xF4, 0x41}};
}

namespace {

// How an enumerator holds its items.
struct ConnectionItem {
  // The Hold and Drop pair gives the enumerator each item type's reference counting; a CONNECTDATA
  // is counted through its pUnk.
  static void Hold(CONNECTDATA& item) { item.pUnk->AddRef(); }
  static void Drop(CONNECTDATA& item) { item.pUnk->Release(); }
};
// A point is counted directly.
struct PointItem {
  static void Hold(IConnectionPoint* item) { item->AddRef(); }
  static void Drop(IConnectionPoint* item) { item->Release(); }
};

// An enumerator over a list taken when it was made; every item it gives
// carries a reference of its own.
template <class IEnum, class Item, class Traits, const IID& kIid>
class Enumerator : public PlatformComObject<IEnum> {
 public:
  // Takes a reference on every item, released in the destructor, so the snapshot stays valid
  // whatever happens to its source later.
  Enumerator(std::vector<Item> items, size_t position) : m_items(std::move(items)), m_position(position) {
    for (Item& item : m_items) Traits::Hold(item);
  }

  // Hands out items from the current position, and each item given carries a new reference for the
  // caller to release. A null fetched is accepted only when exactly one item is asked for.
  HRESULT Next(ULONG count, Item* out, ULONG* fetched) override {
    if (out == nullptr || (fetched == nullptr && count != 1)) return E_POINTER;
    ULONG given = 0;
    while (given < count && m_position < m_items.size()) {
      out[given] = m_items[m_position++];
      Traits::Hold(out[given]);
      ++given;
    }
    if (fetched != nullptr) *fetched = given;
    // Asking for 3 with 2 left hands out 2, sets fetched to 2 and returns S_FALSE.
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // m_position never passes the end, since both Next and Skip stop there, so this subtraction
    // never wraps.
    const size_t left = m_items.size() - m_position;
    // Skipping 5 with 2 left moves to the end and returns S_FALSE.
    m_position += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_position = 0;
    return S_OK;
  }
  HRESULT Clone(IEnum** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = new Enumerator(m_items, m_position);
    return S_OK;
  }

 protected:
  // Drops the references taken at construction.
  ~Enumerator() override {
    for (Item& item : m_items) Traits::Drop(item);
  }
  bool Implements(REFIID iid) const override { return iid == kIid; }

 private:
  std::vector<Item> m_items;
  size_t m_position;
};

// Items are sink and cookie pairs taken from a point's connections.
typedef Enumerator<IEnumConnections, CONNECTDATA, ConnectionItem, IID_IEnumConnections> ConnectionEnumerator;
typedef Enumerator<IEnumConnectionPoints, IConnectionPoint*, PointItem, IID_IEnumConnectionPoints>
    PointEnumerator;

}  // namespace

// ---- One point -------------------------------------------------------------------------

class PlatformConnectionPoints::Point : public IConnectionPoint {
 public:
  // The point lives inside its owner's m_points, so the raw owner pointer stays valid for the
  // point's whole life.
  Point(PlatformConnectionPoints* owner, REFIID iid) : m_owner(owner), m_iid(iid) {}
  ~Point() override {
    // Released one by one out of the list: a sink's release may look at it.
    while (!m_sinks.empty()) {
      IDispatch* sink = m_sinks.back().sink;
      m_sinks.pop_back();
      sink->Release();
    }
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
      *object = static_cast<IConnectionPoint*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Counting belongs to the component: a reference to a point keeps the whole component, and with
  // it the point, alive.
  ULONG AddRef() override { return m_owner->m_outer->AddRef(); }
  ULONG Release() override { return m_owner->m_outer->Release(); }

  HRESULT GetConnectionInterface(IID* iid) override {
    if (iid == nullptr) return E_POINTER;
    *iid = m_iid;
    return S_OK;
  }
  // Hands out the owner's container, with a reference taken on the component through it.
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override {
    if (container == nullptr) return E_POINTER;
    *container = m_owner->GetContainer();
    (*container)->AddRef();
    return S_OK;
  }
  // cookie is zeroed first so it reads 0 on every failure. The sink must answer for this point's
  // event interface, and the reference from that query is the one the point keeps.
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
    if (cookie == nullptr) return E_POINTER;
    *cookie = 0;
    if (sink == nullptr) return E_POINTER;
    void* events = nullptr;
    if (FAILED(sink->QueryInterface(m_iid, &events)) || events == nullptr) return CONNECT_E_CANNOTCONNECT;
    // An event interface is a dispatch interface: the sink is called
    // through IDispatch.
    m_sinks.push_back(Connection{m_nextCookie, static_cast<IDispatch*>(events)});
    *cookie = m_nextCookie++;
    return S_OK;
  }
  // An unknown cookie, or one already taken away, gives CONNECT_E_NOCONNECTION.
  HRESULT Unadvise(DWORD cookie) override {
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
      if (it->cookie == cookie) {
        IDispatch* sink = it->sink;
        m_sinks.erase(it);
        sink->Release();  // out of the list first: it may call back
        return S_OK;
      }
    }
    return CONNECT_E_NOCONNECTION;
  }
  // A snapshot: sinks advised or taken away later do not change it, and the enumerator holds its
  // own reference on each sink.
  HRESULT EnumConnections(IEnumConnections** connections) override {
    if (connections == nullptr) return E_POINTER;
    std::vector<CONNECTDATA> items;
    for (const Connection& c : m_sinks) items.push_back(CONNECTDATA{c.sink, c.cookie});
    *connections = new ConnectionEnumerator(std::move(items), 0);
    return S_OK;
  }

  const IID& Interface() const { return m_iid; }
  UINT Count() const { return static_cast<UINT>(m_sinks.size()); }
  // Fire uses this to skip sinks taken away while an event is being raised.
  BOOL IsConnected(DWORD cookie) const {
    for (const Connection& c : m_sinks) {
      if (c.cookie == cookie) return TRUE;
    }
    return FALSE;
  }

  // Public so that Fire can walk m_sinks directly.
  struct Connection {
    DWORD cookie;
    IDispatch* sink;  // with the point's reference
  };
  std::vector<Connection> m_sinks;

 private:
  PlatformConnectionPoints* m_owner;
  IID m_iid;
  DWORD m_nextCookie = 1;
};

// ---- The container -------------------------------------------------------------------

class PlatformConnectionPoints::Container : public IConnectionPointContainer {
 public:
  explicit Container(PlatformConnectionPoints* owner) : m_owner(owner) {}

  // One of the component's faces: its identity is the component's.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return m_owner->m_outer->QueryInterface(iid, object);
  }
  ULONG AddRef() override { return m_owner->m_outer->AddRef(); }
  ULONG Release() override { return m_owner->m_outer->Release(); }

  // A snapshot of the points in construction order, each referenced by the enumerator.
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
    if (points == nullptr) return E_POINTER;
    std::vector<IConnectionPoint*> items;
    for (const std::unique_ptr<Point>& p : m_owner->m_points) items.push_back(p.get());
    *points = new PointEnumerator(std::move(items), 0);
    return S_OK;
  }
  // A found point is returned with a reference taken on the component; no point gives
  // CONNECT_E_NOCONNECTION.
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (point == nullptr) return E_POINTER;
    *point = m_owner->PointOf(iid);
    if (*point == nullptr) return CONNECT_E_NOCONNECTION;
    (*point)->AddRef();
    return S_OK;
  }

 private:
  PlatformConnectionPoints* m_owner;
};

// ---- The points of a component -------------------------------------------------------

PlatformConnectionPoints::PlatformConnectionPoints(IUnknown* outer, std::initializer_list<IID> eventInterfaces)
    : m_outer(outer), m_container(new Container(this)), m_alive(std::make_shared<bool>(true)) {
  // One point per event interface, in the order given; FireEvent uses the first one.
  for (const IID& iid : eventInterfaces) m_points.emplace_back(new Point(this, iid));
}

// Any Fire still running holds its own copy of the shared flag and sees this change, so it stops
// touching the component.
PlatformConnectionPoints::~PlatformConnectionPoints() { *m_alive = false; }

// A linear search that returns the first point whose interface matches.
PlatformConnectionPoints::Point* PlatformConnectionPoints::PointOf(REFIID iid) const {
  for (const std::unique_ptr<Point>& p : m_points) {
    if (p->Interface() == iid) return p.get();
  }
  return nullptr;
}

// Answers only for IID_IConnectionPointContainer. The reference goes on the component, matching
// how Container counts.
HRESULT PlatformConnectionPoints::QueryContainer(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid != IID_IConnectionPointContainer) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = GetContainer();
  m_outer->AddRef();
  return S_OK;
}

IConnectionPointContainer* PlatformConnectionPoints::GetContainer() { return m_container.get(); }

// 0 for an interface that has no point.
UINT PlatformConnectionPoints::GetConnectionCount(REFIID eventInterface) const {
  Point* point = PointOf(eventInterface);
  return point != nullptr ? point->Count() : 0;
}

namespace {

// The sinks one raising calls, each with a reference of its own, freed on
// every way out.
struct Raising {
  // Each entry is a cookie and its sink.
  std::vector<std::pair<DWORD, IDispatch*>> sinks;
  ~Raising() {
    for (auto& s : sinks) s.second->Release();
  }
};

}  // namespace

// Invokes id as a method on each connected sink, in the order they were advised. The sinks'
// results and errors are dropped, so Fire returns S_OK once the point exists.
HRESULT PlatformConnectionPoints::Fire(REFIID eventInterface, DISPID id, DISPPARAMS* params) {
  Point* point = PointOf(eventInterface);
  if (point == nullptr) return E_INVALIDARG;
  // The empty arguments given when params is null.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // Copied so the flag outlives the component if a sink destroys it during the loop.
  const std::shared_ptr<bool> alive = m_alive;
  // Sinks are copied with their own references before any call. A sink that advises or unadvises
  // during the loop therefore does not disturb the walk, and no sink is freed while it is being
  // called.
  Raising raising;
  for (const Point::Connection& c : point->m_sinks) {
    c.sink->AddRef();
    raising.sinks.emplace_back(c.cookie, c.sink);
  }
  for (auto& s : raising.sinks) {
    // Once the component is gone, point may no longer be read, so the check comes before
    // IsConnected.
    if (!*alive) break;                          // a sink ended the component
    if (!point->IsConnected(s.first)) continue;  // taken away by an earlier sink
    EXCEPINFO exception{};
    UINT argError = 0;
    // Invoke's own HRESULT is not looked at.
    s.second->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params != nullptr ? params : &none, nullptr,
                     &exception, &argError);
    // Strings a sink leaves in the exception are freed after each call.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
  }
  return S_OK;
}

// Raises on the first event interface, with no arguments.
HRESULT PlatformConnectionPoints::FireEvent(DISPID id) {
  if (m_points.empty()) return E_INVALIDARG;
  return Fire(m_points.front()->Interface(), id, nullptr);
}

// ---- The host's sink -------------------------------------------------------------------

PlatformEventSink::PlatformEventSink(REFIID eventInterface, std::vector<Entry> map)
    : m_interface(eventInterface), m_map(std::move(map)) {}

// Answers for IDispatch and for the event interface named at construction.
bool PlatformEventSink::Implements(REFIID iid) const { return iid == IID_IDispatch || iid == m_interface; }

HRESULT PlatformEventSink::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT PlatformEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

// No name is known: every id slot is set to DISPID_UNKNOWN.
HRESULT PlatformEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  for (UINT i = 0; ids != nullptr && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

// Runs the first entry whose id matches. An entry with an empty handler is accepted and does
// nothing, and no matching entry gives DISP_E_MEMBERNOTFOUND. Any result is left VT_EMPTY.
HRESULT PlatformEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* exception, UINT*) {
  if (result != nullptr) VariantInit(result);
  for (const Entry& entry : m_map) {
    if (entry.id != id) continue;
    if (!entry.handler) return S_OK;
    const DISPPARAMS none{nullptr, nullptr, 0, 0};
    const DISPPARAMS& given = params != nullptr ? *params : none;
    const Handler handler = entry.handler;  // the map stays as it is even if the handler drops the sink
    // Keeps the sink alive through the handler, which may unadvise it and so drop the point's
    // reference.
    AddRef();
    // The handler runs inside PlatformDispatchGuard, whose HRESULT is what Invoke returns.
    const HRESULT hr = PlatformDispatchGuard("event sink", exception, [&] { handler(given); });
    Release();
    return hr;
  }
  return DISP_E_MEMBERNOTFOUND;
}

// ---- Connecting ------------------------------------------------------------------------

namespace {

// point is nulled before anything else, so it reads null on every failure. The container's
// reference is released here, while the point's reference belongs to the caller.
HRESULT FindPoint(IUnknown* source, REFIID eventInterface, IConnectionPoint** point) {
  *point = nullptr;
  if (source == nullptr) return E_POINTER;
  IConnectionPointContainer* container = nullptr;
  HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr) || container == nullptr) return E_NOINTERFACE;
  hr = container->FindConnectionPoint(eventInterface, point);
  container->Release();
  return hr;
}

}  // namespace

// cookie reads 0 on every failure, including when the source has no such point.
HRESULT PlatformConnectionAdvise(IUnknown* source, REFIID eventInterface, IUnknown* sink, DWORD* cookie) {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  IConnectionPoint* point = nullptr;
  HRESULT hr = FindPoint(source, eventInterface, &point);
  if (FAILED(hr)) return hr;
  hr = point->Advise(sink, cookie);
  point->Release();
  return hr;
}

// Finds the point again on each call, so a caller keeps only the source, the interface and the
// cookie.
HRESULT PlatformConnectionUnadvise(IUnknown* source, REFIID eventInterface, DWORD cookie) {
  IConnectionPoint* point = nullptr;
  HRESULT hr = FindPoint(source, eventInterface, &point);
  if (FAILED(hr)) return hr;
  hr = point->Unadvise(cookie);
  point->Release();
  return hr;
}
