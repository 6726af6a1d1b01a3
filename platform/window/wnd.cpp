// Headless windows, key state and icons.
#include "platform/wnd.h"

#include "dropwindows.h"
#include "gdistate.h"
#include "platform/paint.h"
#include "platform/msgloop.h"
#include "uidraw.h"
#include "wndstate.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>


// ---- Key state ------------------------------------------------------------------------

namespace {

// The keys' state.  Any thread, under g_keyLock.
std::mutex g_keyLock;
// Each key's state is kept as GetKeyState reports it: bit 0x8000 while the key is down and bit 1
// for its toggle. The table is indexed by virtual key, 0 to 255.
SHORT g_keys[256];

}  // namespace

extern "C" {

// Keys outside 0 to 255 read as 0 (up and not toggled) instead of reading past the table.
SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  std::lock_guard<std::mutex> hold(g_keyLock);
  return g_keys[virtualKey];
}

// The same recorded state answers both calls; the asynchronous state is not kept apart.
SHORT GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

void PlatformSetKeyState(int virtualKey, BOOL down) {
  if (virtualKey < 0 || virtualKey > 255) return;
  std::lock_guard<std::mutex> hold(g_keyLock);
  SHORT& state = g_keys[virtualKey];
  const bool wasDown = (state & 0x8000) != 0;
  SHORT toggle = state & 1;
  // The toggle flips only when the key goes from up to down, so a repeated press does not flip it
  // again. For example, from 0, down gives 0x8001, down again stays 0x8001, up gives 0x0001, and
  // the next down gives 0x8000.
  if (down && !wasDown) toggle ^= 1;
  state = static_cast<SHORT>((down ? 0x8000 : 0) | toggle);
}

void PlatformSetKeyToggled(int virtualKey, BOOL on) {
  if (virtualKey < 0 || virtualKey > 255) return;
  std::lock_guard<std::mutex> hold(g_keyLock);
  SHORT& state = g_keys[virtualKey];
  // Only the toggle bit is set, with no flip; whether the key is down is kept.
  state = static_cast<SHORT>((state & ~1) | (on ? 1 : 0));
}

void PlatformReleaseAllKeys() {
  std::lock_guard<std::mutex> hold(g_keyLock);
  // Every key goes up but keeps its toggle, so 0x8001 becomes 0x0001.
  for (SHORT& state : g_keys) state = static_cast<SHORT>(state & 1);
}

}  // extern "C"

// ---- Icons ---------------------------------------------------------------------------

struct HICON__ {
  // An icon holds only the module and numeric id it was asked for; no image is loaded.
  HINSTANCE module;
  UINT id;
};

namespace {
// The icons loaded, kept in LoadIconA.  Any thread, under g_iconLock.
std::mutex g_iconLock;
}

extern "C" {

HICON LoadIconA(HINSTANCE module, LPCSTR name) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  // Names passed as text (pointer values above 0xFFFF) and id 0 both give null.
  if (id == 0 || id > 0xFFFF) return nullptr;  // icons are named by number here
  std::lock_guard<std::mutex> hold(g_iconLock);
  // The map owns every icon for the life of the program, so a handle is never freed. Asking again
  // for the same module and id returns the same pointer.
  static std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<HICON__>> icons;
  auto key = std::make_pair(module, static_cast<UINT>(id));
  // On the first lookup, operator[] inserts an empty pointer, which the next line fills.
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
  // DestroyWindow releases and clears the sink only for a created window, so this releases it only
  // for a window that was never created.
  if (m_pEventSink != nullptr) m_pEventSink->Release();  // set, but no window came
}

BOOL CWnd::Create(LPCSTR className, LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context) {
  // A second Create on the same object fails and changes nothing.
  if (m_bCreated) return FALSE;
  m_strClass = className ? className : "";
  m_strText = text ? text : "";
  m_dwStyle = style;
  m_rect = rect;
  m_nID = id;
  m_pParent = parent;
  // The window joins its parent's children before WM_CREATE, so handlers can already find it
  // there.
  if (parent != nullptr) parent->m_children.push_back(this);
  m_bCreated = TRUE;
  platform_gdi::WindowCreated(this);
  OnCreated();
  // Fields go in CREATESTRUCT order: the height comes before the width and top before left.
  CREATESTRUCTA create{context, nullptr, nullptr, parent ? parent->GetSafeHwnd() : nullptr,
                       static_cast<int>(rect.bottom - rect.top), static_cast<int>(rect.right - rect.left),
                       static_cast<int>(rect.top), static_cast<int>(rect.left), static_cast<LONG>(style),
                       text, className, 0};
  // A WM_CREATE handler that answers -1 aborts the creation. No member may be touched after
  // DestroyWindow, because it may have deleted this object.
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow();  // may delete this window
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  // The m_bDestroying guard makes a nested call, for example from a WM_DESTROY handler, return
  // FALSE.
  if (!m_bCreated || m_bDestroying) return FALSE;
  m_bDestroying = TRUE;
  platform_wnd::WindowGoing(this);
  // WM_DESTROY reaches this window while its children still exist; they are destroyed only
  // afterwards.
  SendMessage(WM_DESTROY);
  // Children leave first; each takes itself out of this list.
  while (!m_children.empty()) m_children.back()->DestroyWindow();
  if (m_pParent != nullptr) {
    auto& siblings = m_pParent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_pParent = nullptr;
  }
  if (m_pDispatch != nullptr) platform_wnd::ReleaseControl(this);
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
  // The flags are cleared before PostNcDestroy, which may delete the object; after it only the
  // return happens.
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
    // Only direct children are searched, in list order, and the first one with the id wins.
    if (child->GetDlgCtrlID() == id) return child;
  }
  return nullptr;
}

CWnd* CWnd::ChildWindowFromPoint(POINT point) const {
  for (CWnd* child : m_children) {
    const RECT& r = child->m_rect;
    // The point is in the parent's client coordinates, with right and bottom exclusive. Only one
    // level is searched, and group boxes are not skipped here.
    if ((child->m_dwStyle & WS_VISIBLE) && point.x >= r.left && point.x < r.right && point.y >= r.top &&
        point.y < r.bottom)
      return child;
  }
  return nullptr;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add) {
  // Bits are removed before they are added, so a bit given in both ends up set. The result is
  // FALSE when the style is unchanged.
  DWORD style = (m_dwStyle & ~remove) | add;
  if (style == m_dwStyle) return FALSE;
  m_dwStyle = style;
  return TRUE;
}

BOOL CWnd::EnableWindow(BOOL enable) {
  BOOL wasDisabled = !IsWindowEnabled();
  ModifyStyle(enable ? WS_DISABLED : 0, enable ? 0 : WS_DISABLED);
  // The result is the state before the call: nonzero when the window was disabled.
  return wasDisabled;
}

BOOL CWnd::ShowWindow(int command) {
  BOOL wasVisible = (m_dwStyle & WS_VISIBLE) != 0;
  // Every command except SW_HIDE shows the window.
  ModifyStyle(command == SW_HIDE ? WS_VISIBLE : 0, command == SW_HIDE ? 0 : WS_VISIBLE);
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
  for (const CWnd* w = this; w != nullptr; w = w->m_pParent) {
    if ((w->m_dwStyle & WS_VISIBLE) == 0) return FALSE;
  }
  // A window counts as visible only when it and every ancestor carry WS_VISIBLE and it is created.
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
  // m_rect is in the parent's coordinates. A pure move sends no WM_SIZE, and the repaint flag is
  // ignored.
  m_rect = RECT{x, y, x + width, y + height};
  if (resized && m_bCreated) {
    platform_gdi::WindowResized(this);
    // MAKELONG puts the width in the low word and the height in the high word.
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

// The base window handles no notification, so each one is reported as not handled.
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }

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
    // The child's rect is compared with the point, and DeepestChildAt subtracts its left and top,
    // so both work in the parent's client coordinates.
    child->GetWindowRect(&r);
    if ((child->GetStyle() & WS_VISIBLE) && !LetsTheMouseThrough(child) && point.x >= r.left && point.x < r.right &&
        point.y >= r.top && point.y < r.bottom)
      return child;
  }
  return nullptr;
}
}  // namespace

CWnd* DeepestChildAt(CWnd* window, POINT& point) {
  // For example, with a child at (10,20)-(110,70), the point (15,25) finds it and becomes (5,5);
  // the search then goes on among that child's children.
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
  // The walk goes from the focus window up through its parents. It returns true when `window` is
  // the focus or an ancestor of it, and false when nothing has the focus.
  for (const CWnd* f = CWnd::FromHandle(::GetFocus()); f != nullptr; f = f->GetParent())
    if (f == window) return true;
  return false;
}

bool MouseActivate(HWND window, UINT message) {
  // While the mouse is captured, nothing is activated, and the press is delivered whenever the
  // window still exists.
  if (::GetCapture() != nullptr || !::IsWindow(window)) return ::IsWindow(window) != FALSE;
  const HWND top = platform_ui::TopOf(window);
  if (top == window) return true;
  // A disabled window (or one inside a disabled window, such as the owner
  // of a modal dialog) takes no part in activation.
  for (const CWnd* w = CWnd::FromHandle(window); w != nullptr; w = w->GetParent())
    if (!w->IsWindowEnabled()) return true;
  const LRESULT answer = ::SendMessage(window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                       MAKELONG(HTCLIENT, message));
  // The WM_MOUSEACTIVATE handler may have destroyed the window; then the press is dropped.
  if (!::IsWindow(window)) return false;
  if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT && ::IsWindow(top)) {
    CWnd* topWindow = CWnd::FromHandle(top);
    // The focus moves to the top-level window only when it is not already inside it, so a focused
    // child keeps the focus.
    if (!HoldsFocus(topWindow)) topWindow->SetFocus();
  }
  return answer != MA_ACTIVATEANDEAT && answer != MA_NOACTIVATEANDEAT;
}

}  // namespace platform_wnd

extern "C" void PlatformDoubleClick(CWnd* window, POINT point) {
  if (window == nullptr) return;
  // The point, in the window's client coordinates, moves into those of the deepest child, which
  // gets the message. No WM_MOUSEACTIVATE is asked first.
  window = platform_wnd::DeepestChildAt(window, point);
  UINT flags = MK_LBUTTON;
  if (GetKeyState(VK_CONTROL) & 0x8000) flags |= MK_CONTROL;
  if (GetKeyState(VK_SHIFT) & 0x8000) flags |= MK_SHIFT;
  window->SendMessage(WM_LBUTTONDBLCLK, flags, MAKELONG(point.x, point.y));
}

// ---- Subclassing (combo box work) ----

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  // This object takes the place of the parent's child with the id and copies its class, text,
  // style, rect and id. It fails when this object is already created, there is no parent or no
  // such child, or the child is this object. Unlike Create, it sends no WM_CREATE.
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
  // This runs while the old window still exists, so it can still read the old window's state.
  OnSubclassed(old);
  old->DestroyWindow();  // leaves the parent's children
  m_pParent = parent;
  // After the old window leaves, `at` is where it stood, so this window takes its place among its
  // siblings; std::min keeps the index inside the list.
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
  // For example, "hello" with size 4 copies "hel" and a NUL and returns 3. With size 1, only the
  // NUL is written.
  const size_t n = std::min(static_cast<size_t>(size) - 1, text.size());
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}
