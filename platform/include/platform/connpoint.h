#pragma once
// Connection points: how a component's events reach the objects that listen.
//
// A component that raises events answers IConnectionPointContainer; it has
// one IConnectionPoint per event interface.  A listener (a sink) is an
// object that answers that event interface, which is a dispatch interface:
// the component raises an event by calling the sink's IDispatch::Invoke
// with the event's dispatch id.  Advise connects a sink and gives a cookie,
// Unadvise takes it away again.
//
// PlatformConnectionPoints is the part a component embeds to have them;
// PlatformEventSink is the listener a host builds from an event map;
// PlatformConnectionAdvise and PlatformConnectionUnadvise connect such a
// listener to a component.
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/com.h"

extern "C" {
PLATFORM_API extern const IID IID_IConnectionPointContainer;
PLATFORM_API extern const IID IID_IConnectionPoint;
PLATFORM_API extern const IID IID_IEnumConnections;
PLATFORM_API extern const IID IID_IEnumConnectionPoints;
}

struct CONNECTDATA {
  IUnknown* pUnk;  // the sink, with a reference for whoever received it
  DWORD dwCookie;
};

// Enumerators give up to `count` items and S_OK when they gave them all,
// S_FALSE when fewer were left; `fetched` may be null only for one item.
class PLATFORM_API IEnumConnections : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** copy) = 0;
};

class IConnectionPointContainer;

class PLATFORM_API IConnectionPoint : public IUnknown {
 public:
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  // Connects `sink`, which must answer the point's interface (else
  // CONNECT_E_CANNOTCONNECT); the point holds it until Unadvise.  Cookies
  // are never 0 and never given twice by one point.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  // CONNECT_E_NOCONNECTION for a cookie that is not connected.
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  // The sinks connected now, in the order they were connected.
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};

class PLATFORM_API IEnumConnectionPoints : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;
};

class PLATFORM_API IConnectionPointContainer : public IUnknown {
 public:
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  // The point of event interface `iid`; CONNECT_E_NOCONNECTION when the
  // component has none for it.
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

// The connection points of one component, one per event interface.  The
// component makes it with its controlling IUnknown, which every interface
// here counts its references on, and answers IID_IConnectionPointContainer
// through QueryContainer.  The sinks are released when it goes.
class PLATFORM_API PlatformConnectionPoints {
 public:
  PlatformConnectionPoints(IUnknown* outer, std::initializer_list<IID> eventInterfaces);
  ~PlatformConnectionPoints();
  PlatformConnectionPoints(const PlatformConnectionPoints&) = delete;
  PlatformConnectionPoints& operator=(const PlatformConnectionPoints&) = delete;

  // For the component's QueryInterface: the container, with a reference,
  // for IID_IConnectionPointContainer; E_NOINTERFACE for any other id.
  HRESULT QueryContainer(REFIID iid, void** object);
  IConnectionPointContainer* GetContainer();

  // Raises event `id` with `params` (null: none) on every sink of
  // `eventInterface`, in the order they were connected.  It calls a snapshot
  // of the sinks, each held for the call: a sink may connect or disconnect
  // sinks, itself included, or call the component while it runs; a sink
  // disconnected meanwhile is not called, one connected meanwhile waits for
  // the next event.  Fire counts no references on the component, so that it
  // may raise events while it is being destroyed; when a sink ends the
  // component, the sinks after it are not called.  What a sink answers does
  // not matter.  E_INVALIDARG for an interface without a point.
  HRESULT Fire(REFIID eventInterface, DISPID id, DISPPARAMS* params = nullptr);
  // An event without parameters on the first interface's sinks.
  HRESULT FireEvent(DISPID id);
  // The sinks connected to `eventInterface` now.
  UINT GetConnectionCount(REFIID eventInterface) const;

 private:
  class Point;
  class Container;
  Point* PointOf(REFIID iid) const;
  IUnknown* m_outer;
  std::vector<std::unique_ptr<Point>> m_points;
  std::unique_ptr<Container> m_container;
  std::shared_ptr<bool> m_alive;  // false once the points go: a raising in progress stops
};

// A listener built from an event map: event dispatch id -> handler.  It
// answers IUnknown, IDispatch and its event interface.  An event the map
// lacks is answered DISP_E_MEMBERNOTFOUND; a handler's exception stays
// inside (DISP_E_EXCEPTION).
class PLATFORM_API PlatformEventSink : public PlatformComObject<IDispatch> {
 public:
  typedef std::function<void(const DISPPARAMS& params)> Handler;
  struct Entry {
    DISPID id;
    Handler handler;
  };
  // One reference, the creator's.
  static PlatformEventSink* New(REFIID eventInterface, std::vector<Entry> map) {
    return new PlatformEventSink(eventInterface, std::move(map));
  }

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override;

 protected:
  PlatformEventSink(REFIID eventInterface, std::vector<Entry> map);
  bool Implements(REFIID iid) const override;

 private:
  IID m_interface;
  std::vector<Entry> m_map;
};

// Connects `sink` to the point of `eventInterface` of `source` (through its
// IConnectionPointContainer) and gives the cookie: the way a host hears a
// component's events.  E_NOINTERFACE when `source` has no container,
// CONNECT_E_NOCONNECTION when it has no such point, else what Advise says.
PLATFORM_API HRESULT PlatformConnectionAdvise(IUnknown* source, REFIID eventInterface, IUnknown* sink,
                                              DWORD* cookie);
// Takes the sink of `cookie` away from that point again.
PLATFORM_API HRESULT PlatformConnectionUnadvise(IUnknown* source, REFIID eventInterface, DWORD cookie);
