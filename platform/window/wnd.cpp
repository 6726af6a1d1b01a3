// Headless windows, key state, icons and the hosting of a component in a
// window.
#include "platform/wnd.h"

#include "dropwindows.h"
#include "gdistate.h"
#include "platform/connpoint.h"
#include "platform/dialog.h"
#include "platform/olecontrol.h"
#include "platform/paint.h"
#include "platform/msgloop.h"
#include "uidraw.h"
#include "wndstate.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>


// ---- Key state ------------------------------------------------------------------------

namespace {

std::mutex g_keyLock;
SHORT g_keys[256];

}  // namespace

extern "C" {

SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  std::lock_guard<std::mutex> hold(g_keyLock);
  return g_keys[virtualKey];
}

SHORT GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

void PlatformSetKeyState(int virtualKey, BOOL down) {
  if (virtualKey < 0 || virtualKey > 255) return;
  std::lock_guard<std::mutex> hold(g_keyLock);
  SHORT& state = g_keys[virtualKey];
  const bool wasDown = (state & 0x8000) != 0;
  SHORT toggle = state & 1;
  if (down && !wasDown) toggle ^= 1;
  state = static_cast<SHORT>((down ? 0x8000 : 0) | toggle);
}

void PlatformSetKeyToggled(int virtualKey, BOOL on) {
  if (virtualKey < 0 || virtualKey > 255) return;
  std::lock_guard<std::mutex> hold(g_keyLock);
  SHORT& state = g_keys[virtualKey];
  state = static_cast<SHORT>((state & ~1) | (on ? 1 : 0));
}

void PlatformReleaseAllKeys() {
  std::lock_guard<std::mutex> hold(g_keyLock);
  for (SHORT& state : g_keys) state = static_cast<SHORT>(state & 1);
}

}  // extern "C"

// ---- Icons ---------------------------------------------------------------------------

struct HICON__ {
  HINSTANCE module;
  UINT id;
};

namespace {
std::mutex g_iconLock;
}

extern "C" {

HICON LoadIconA(HINSTANCE module, LPCSTR name) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  if (id == 0 || id > 0xFFFF) return nullptr;  // icons are named by number here
  std::lock_guard<std::mutex> hold(g_iconLock);
  static std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<HICON__>> icons;
  auto key = std::make_pair(module, static_cast<UINT>(id));
  std::unique_ptr<HICON__>& icon = icons[key];
  if (!icon) icon.reset(new HICON__{module, static_cast<UINT>(id)});
  return icon.get();
}

UINT PlatformIconId(HICON icon) { return icon == nullptr ? 0 : icon->id; }

}  // extern "C"

// ---- Windows ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // The object is going already: its destruction must not delete it again.
  m_bAutoDelete = FALSE;
  DestroyWindow();
  if (m_pEventSink != nullptr) m_pEventSink->Release();  // set, but no window came
}

BOOL CWnd::Create(LPCSTR className, LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context) {
  if (m_bCreated) return FALSE;
  m_strClass = className ? className : "";
  m_strText = text ? text : "";
  m_dwStyle = style;
  m_rect = rect;
  m_nID = id;
  m_pParent = parent;
  if (parent != nullptr) parent->m_children.push_back(this);
  m_bCreated = TRUE;
  platform_gdi::WindowCreated(this);
  OnCreated();
  CREATESTRUCTA create{context, nullptr, nullptr, parent ? parent->GetSafeHwnd() : nullptr,
                       static_cast<int>(rect.bottom - rect.top), static_cast<int>(rect.right - rect.left),
                       static_cast<int>(rect.top), static_cast<int>(rect.left), static_cast<LONG>(style),
                       text, className, 0};
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow();  // may delete this window
    return FALSE;
  }
  return TRUE;
}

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

BOOL CWnd::DestroyWindow() {
  if (!m_bCreated || m_bDestroying) return FALSE;
  m_bDestroying = TRUE;
  platform_wnd::WindowGoing(this);
  SendMessage(WM_DESTROY);
  // Children leave first; each takes itself out of this list.
  while (!m_children.empty()) m_children.back()->DestroyWindow();
  if (m_pParent != nullptr) {
    auto& siblings = m_pParent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_pParent = nullptr;
  }
  if (m_pDispatch != nullptr) {
    if (m_dwEventCookie != 0) PlatformConnectionUnadvise(m_pDispatch, m_eventInterface, m_dwEventCookie);
    m_dwEventCookie = 0;
    ReleaseSite(m_pDispatch);
    m_pDispatch->Release();
    m_pDispatch = nullptr;
  }
  // A hosted component's window leaves its site; a site forgets it.
  if (m_pSite != nullptr) {
    if (m_pSite->m_pHosted == this) m_pSite->m_pHosted = nullptr;
    m_pSite = nullptr;
  }
  m_pHosted = nullptr;
  if (m_pEventSink != nullptr) {
    m_pEventSink->Release();
    m_pEventSink = nullptr;
  }
  platform_gdi::WindowDestroyed(this);
  platform_drop::WindowDestroyed(reinterpret_cast<HWND>(this));
  m_bCreated = FALSE;
  m_bDestroying = FALSE;
  PostNcDestroy();  // may delete this window
  return TRUE;
}

void CWnd::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}

CWnd* CWnd::GetDlgItem(int id) const {
  for (CWnd* child : m_children) {
    if (child->GetDlgCtrlID() == id) return child;
  }
  return nullptr;
}

CWnd* CWnd::ChildWindowFromPoint(POINT point) const {
  for (CWnd* child : m_children) {
    const RECT& r = child->m_rect;
    if ((child->m_dwStyle & WS_VISIBLE) && point.x >= r.left && point.x < r.right && point.y >= r.top &&
        point.y < r.bottom)
      return child;
  }
  return nullptr;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add) {
  DWORD style = (m_dwStyle & ~remove) | add;
  if (style == m_dwStyle) return FALSE;
  m_dwStyle = style;
  return TRUE;
}

BOOL CWnd::EnableWindow(BOOL enable) {
  BOOL wasDisabled = !IsWindowEnabled();
  ModifyStyle(enable ? WS_DISABLED : 0, enable ? 0 : WS_DISABLED);
  return wasDisabled;
}

BOOL CWnd::ShowWindow(int command) {
  BOOL wasVisible = (m_dwStyle & WS_VISIBLE) != 0;
  ModifyStyle(command == SW_HIDE ? WS_VISIBLE : 0, command == SW_HIDE ? 0 : WS_VISIBLE);
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
  for (const CWnd* w = this; w != nullptr; w = w->m_pParent) {
    if ((w->m_dwStyle & WS_VISIBLE) == 0) return FALSE;
  }
  return m_bCreated;
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
  HICON& slot = big ? m_hIconBig : m_hIconSmall;
  HICON old = slot;
  slot = icon;
  return old;
}

void CWnd::GetClientRect(LPRECT rect) const {
  *rect = RECT{0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
  const bool resized = width != m_rect.right - m_rect.left || height != m_rect.bottom - m_rect.top;
  m_rect = RECT{x, y, x + width, y + height};
  if (resized && m_bCreated) {
    platform_gdi::WindowResized(this);
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELONG(width, height));
    // A site keeps its component's window over its whole client area.
    if (m_pHosted != nullptr) m_pHosted->MoveWindow(0, 0, width, height, TRUE);
  }
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  int code = HIWORD(wParam);
  // A menu's (code 0) or an accelerator's (code 1) command, which comes
  // without a control: its update handler runs first, and a command it
  // disables is dropped (taken, not run).
  if (lParam == 0 && (code == 0 || code == 1)) {
    CCmdUI state;
    state.m_nID = id;
    OnCmdMsg(id, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
    if (!state.m_bEnabled) return TRUE;
    code = 0;
  }
  // Control notifications other than a click are not routed as commands.
  if (code != 0) return FALSE;
  return OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }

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

namespace platform_wnd {

namespace {
// A group box frames other controls and lets the mouse through to them, as
// the system's does.
bool LetsTheMouseThrough(const CWnd* w) {
  return w->GetClassName() == "Button" && (w->GetStyle() & BS_TYPEMASK) == BS_GROUPBOX;
}

// The first visible child under the point that takes the mouse, or null.
CWnd* MouseChildAt(const CWnd* window, POINT point) {
  for (CWnd* child : window->GetChildren()) {
    RECT r;
    child->GetWindowRect(&r);
    if ((child->GetStyle() & WS_VISIBLE) && !LetsTheMouseThrough(child) && point.x >= r.left && point.x < r.right &&
        point.y >= r.top && point.y < r.bottom)
      return child;
  }
  return nullptr;
}
}  // namespace

CWnd* DeepestChildAt(CWnd* window, POINT& point) {
  while (CWnd* child = MouseChildAt(window, point)) {
    RECT r;
    child->GetWindowRect(&r);
    point.x -= r.left;
    point.y -= r.top;
    window = child;
  }
  return window;
}

bool HoldsFocus(const CWnd* window) {
  for (const CWnd* f = CWnd::FromHandle(::GetFocus()); f != nullptr; f = f->GetParent())
    if (f == window) return true;
  return false;
}

bool MouseActivate(HWND window, UINT message) {
  if (::GetCapture() != nullptr || !::IsWindow(window)) return ::IsWindow(window) != FALSE;
  const HWND top = platform_ui::TopOf(window);
  if (top == window) return true;
  // A disabled window (or one inside a disabled window, such as the owner
  // of a modal dialog) takes no part in activation.
  for (const CWnd* w = CWnd::FromHandle(window); w != nullptr; w = w->GetParent())
    if (!w->IsWindowEnabled()) return true;
  const LRESULT answer = ::SendMessage(window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                       MAKELONG(HTCLIENT, message));
  if (!::IsWindow(window)) return false;
  if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT && ::IsWindow(top)) {
    CWnd* topWindow = CWnd::FromHandle(top);
    if (!HoldsFocus(topWindow)) topWindow->SetFocus();
  }
  return answer != MA_ACTIVATEANDEAT && answer != MA_NOACTIVATEANDEAT;
}

}  // namespace platform_wnd

extern "C" void PlatformDoubleClick(CWnd* window, POINT point) {
  if (window == nullptr) return;
  window = platform_wnd::DeepestChildAt(window, point);
  UINT flags = MK_LBUTTON;
  if (GetKeyState(VK_CONTROL) & 0x8000) flags |= MK_CONTROL;
  if (GetKeyState(VK_SHIFT) & 0x8000) flags |= MK_SHIFT;
  window->SendMessage(WM_LBUTTONDBLCLK, flags, MAKELONG(point.x, point.y));
}

// ---- Subclassing (combo box work) ----

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (m_bCreated || parent == nullptr) return FALSE;
  CWnd* old = parent->GetDlgItem(static_cast<int>(id));
  if (old == nullptr || old == this) return FALSE;
  auto& siblings = parent->m_children;
  const size_t at = static_cast<size_t>(std::find(siblings.begin(), siblings.end(), old) - siblings.begin());
  bool hadFocus = false;  // the old window or one of its children
  for (HWND f = ::GetFocus(); f != nullptr && !hadFocus; f = FromHandle(f)->GetParent() ? FromHandle(f)->GetParent()->GetSafeHwnd() : nullptr)
    hadFocus = f == old->GetSafeHwnd();
  m_strClass = old->m_strClass;
  m_strText = old->m_strText;
  m_dwStyle = old->m_dwStyle;
  m_rect = old->m_rect;
  m_nID = old->m_nID;
  OnSubclassed(old);
  old->DestroyWindow();  // leaves the parent's children
  m_pParent = parent;
  siblings.insert(siblings.begin() + static_cast<long>(std::min(at, siblings.size())), this);
  m_bCreated = TRUE;
  platform_gdi::WindowCreated(this);
  OnCreated();
  if (hadFocus) SetFocus();
  return TRUE;
}

LRESULT platform_wnd::CopyWindowText(const std::string& text, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<char*>(buffer);
  if (out == nullptr || size == 0) return 0;
  const size_t n = std::min(static_cast<size_t>(size) - 1, text.size());
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}
