// The hosting of a component in a window: the site it is given, its
// persisted state, its events' connection, its own window over the site,
// and calls through its IDispatch.
#include <algorithm>
#include <cstdarg>
#include <vector>

#include "platform/connpoint.h"
#include "platform/olecontrol.h"
#include "platform/wnd.h"

namespace {

// The client site a hosting window gives its component: it names the
// window until the window lets the component go.
class ControlSite : public PlatformComObject<IOleClientSite> {
 public:
  explicit ControlSite(CWnd* window) : m_window(window) {}
  HRESULT SaveObject() override { return S_OK; }
  HRESULT GetSiteWindow(CWnd** window) override {
    if (window == nullptr) return E_POINTER;
    *window = m_window;
    return m_window != nullptr ? S_OK : E_FAIL;
  }
  void Forget() { m_window = nullptr; }

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IOleClientSite; }

 private:
  CWnd* m_window;
};

template <class I>
I* InterfaceOf(IUnknown* object, REFIID iid) {
  I* found = nullptr;
  if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&found)))) return nullptr;
  return found;
}

// Takes the component's client site back (the site window is going).
void ReleaseSite(IDispatch* component) {
  if (IOleObject* ole = InterfaceOf<IOleObject>(component, IID_IOleObject)) {
    IOleClientSite* site = nullptr;
    ole->GetClientSite(&site);
    if (ControlSite* ours = dynamic_cast<ControlSite*>(site)) ours->Forget();
    if (site != nullptr) site->Release();
    ole->SetClientSite(nullptr);
    ole->Release();
  }
}

}  // namespace

BOOL CWnd::CreateControl(REFCLSID clsid, LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                         const BYTE* initData, size_t initSize) {
  if (m_bCreated || (initData == nullptr && initSize > 0)) return FALSE;
  IDispatch* dispatch = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&dispatch));
  if (FAILED(hr) || dispatch == nullptr) return FALSE;
  m_pDispatch = dispatch;
  if (!Create("ActiveX", text, style, rect, parent, id)) return FALSE;  // the component went with the window
  // The site first, then the persisted state (or a fresh one), then the
  // window: a control may look at its site while it loads.
  bool ok = true;
  if (IOleObject* ole = InterfaceOf<IOleObject>(dispatch, IID_IOleObject)) {
    ControlSite* site = new ControlSite(this);
    ok = SUCCEEDED(ole->SetClientSite(site));
    site->Release();
    ole->Release();
  }
  // The host's listener before the load: what the component raises while it
  // starts reaches it.
  if (ok && m_pEventSink != nullptr)
    ok = SUCCEEDED(PlatformConnectionAdvise(dispatch, m_eventInterface, m_pEventSink, &m_dwEventCookie));
  if (IPersistStreamInit* persist = InterfaceOf<IPersistStreamInit>(dispatch, IID_IPersistStreamInit)) {
    if (ok && initData != nullptr) {
      IStream* stream = nullptr;
      ok = SUCCEEDED(PlatformCreateMemoryStream(initData, initSize, &stream)) && SUCCEEDED(persist->Load(stream));
      if (stream != nullptr) stream->Release();
    } else if (ok) {
      ok = SUCCEEDED(persist->InitNew());
    }
    persist->Release();
  }
  // A component with a window of its own makes it now, over the whole site.
  if (IPlatformInPlaceObject* inPlace = ok ? InterfaceOf<IPlatformInPlaceObject>(dispatch, IID_IPlatformInPlaceObject)
                                           : nullptr) {
    RECT client;
    GetClientRect(&client);
    ok = SUCCEEDED(inPlace->InPlaceActivate(this, client));
    inPlace->Release();
  }
  if (!ok) {
    DestroyWindow();
    return FALSE;
  }
  return TRUE;
}

void CWnd::SetControlEventSink(REFIID eventInterface, IUnknown* sink) {
  if (m_bCreated) return;
  if (sink != nullptr) sink->AddRef();
  if (m_pEventSink != nullptr) m_pEventSink->Release();
  m_pEventSink = sink;
  m_eventInterface = eventInterface;
}

void platform_wnd::ReleaseControl(CWnd* window) {
  if (window->m_dwEventCookie != 0)
    PlatformConnectionUnadvise(window->m_pDispatch, window->m_eventInterface, window->m_dwEventCookie);
  window->m_dwEventCookie = 0;
  ReleaseSite(window->m_pDispatch);
  window->m_pDispatch->Release();
  window->m_pDispatch = nullptr;
}

HRESULT CWnd::InvokeHelper(DISPID id, WORD flags, VARTYPE vtRet, void* pvRet, const BYTE* paramInfo, ...) {
  if (m_pDispatch == nullptr) return E_FAIL;
  std::vector<VARIANT> args;
  va_list ap;
  va_start(ap, paramInfo);
  for (const BYTE* p = paramInfo; p != nullptr && *p != 0; ++p) {
    VARIANT v;
    VariantInit(&v);
    switch (*p) {
      case VT_I2:
        v.vt = VT_I2;
        v.iVal = static_cast<SHORT>(va_arg(ap, int));
        break;
      case VT_I4:
        v.vt = VT_I4;
        v.lVal = va_arg(ap, LONG);
        break;
      case VT_UI4:
        v.vt = VT_UI4;
        v.ulVal = va_arg(ap, ULONG);
        break;
      case VT_BOOL:
        v.vt = VT_BOOL;
        v.boolVal = va_arg(ap, BOOL) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case VT_BSTR:
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(va_arg(ap, LPCOLESTR));
        break;
      default:
        va_end(ap);
        for (VARIANT& a : args) VariantClear(&a);
        return DISP_E_TYPEMISMATCH;
    }
    args.push_back(v);
  }
  va_end(ap);
  std::reverse(args.begin(), args.end());  // automation passes the last argument first

  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  UINT argError = 0;
  HRESULT hr = m_pDispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                   vtRet == VT_EMPTY ? nullptr : &result, &exception, &argError);
  for (VARIANT& a : args) VariantClear(&a);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  if (SUCCEEDED(hr) && vtRet != VT_EMPTY && pvRet != nullptr) {
    if (result.vt != vtRet) {
      hr = DISP_E_TYPEMISMATCH;
    } else {
      switch (vtRet) {
        case VT_I2: *static_cast<SHORT*>(pvRet) = result.iVal; break;
        case VT_I4: *static_cast<LONG*>(pvRet) = result.lVal; break;
        case VT_UI4: *static_cast<ULONG*>(pvRet) = result.ulVal; break;
        case VT_BOOL: *static_cast<BOOL*>(pvRet) = result.boolVal != VARIANT_FALSE; break;
        case VT_BSTR:
          *static_cast<BSTR*>(pvRet) = result.bstrVal;
          result.bstrVal = nullptr;  // handed over
          result.vt = VT_EMPTY;
          break;
        default: hr = DISP_E_TYPEMISMATCH; break;
      }
    }
  }
  VariantClear(&result);
  return hr;
}
