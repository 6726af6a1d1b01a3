// Window messages: dispatch through message maps, the default window
// procedure, registered messages, the focus, and sending by handle.
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <string>

#include "gdistate.h"
#include "platform/codepage.h"
#include "platform/ownerdraw.h"
#include "platform/cursor.h"
#include "platform/ime.h"
#include "platform/paint.h"
#include "wndstate.h"
#include "loopstate.h"

namespace {

// The message a window is handling, innermost first; Default() reads it.
struct MessageInHand {
  CWnd* window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Each thread has its own.
thread_local const MessageInHand* t_inHand = nullptr;

class HoldMessage {
 public:
  explicit HoldMessage(const MessageInHand* m) : m_saved(t_inHand) { t_inHand = m; }
  ~HoldMessage() { t_inHand = m_saved; }
  HoldMessage(const HoldMessage&) = delete;
  HoldMessage& operator=(const HoldMessage&) = delete;

 private:
  const MessageInHand* m_saved;
};

// The window behind a handle that a message carries, or null when it names
// none (a stale handle is never followed).
CWnd* LiveWindowOf(WPARAM handle) {
  HWND h = reinterpret_cast<HWND>(handle);
  return IsWindow(h) ? CWnd::FromHandle(h) : nullptr;
}

// Set on the thread that runs the message loop; atomic, so any thread may
// read it.
std::atomic<HWND> g_focus{nullptr};

BOOL Contains(const CWnd* ancestor, const CWnd* window) {
  for (; window != nullptr; window = window->GetParent())
    if (window == ancestor) return TRUE;
  return FALSE;
}

}  // namespace

// ---- Dispatch -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const MessageInHand inHand{this, message, wParam, lParam};
  HoldMessage hold(&inHand);
  return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT r = 0;
  // Owner drawing and control notifications: the control asked about has
  // the first word (the framework's reflection).
  if (message == WM_DRAWITEM || message == WM_MEASUREITEM || (message == WM_COMMAND && lParam != 0)) {
    CWnd* child = nullptr;
    if (message == WM_COMMAND) {
      if (IsWindow(reinterpret_cast<HWND>(lParam))) child = FromHandle(reinterpret_cast<HWND>(lParam));
    } else if (message == WM_DRAWITEM) {
      const auto* item = reinterpret_cast<const tagDRAWITEMSTRUCT*>(lParam);
      if (item != nullptr && IsWindow(item->hwndItem)) child = FromHandle(item->hwndItem);
    } else if (lParam != 0) {
      child = GetDlgItem(static_cast<int>(reinterpret_cast<const tagMEASUREITEMSTRUCT*>(lParam)->CtlID));
    }
    if (child != nullptr && child->GetParent() == this && child->OnChildNotify(message, wParam, lParam, &r)) {
      *result = r;
      return TRUE;
    }
  }
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *result = TRUE;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    // The child that sent it has the first word.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && IsWindow(header->hwndFrom)) {
      CWnd* child = FromHandle(header->hwndFrom);
      if (child->GetParent() == this && child->OnChildNotify(message, wParam, lParam, &r)) {
        *result = r;
        return TRUE;
      }
    }
    if (!OnNotify(wParam, lParam, &r)) return FALSE;
    *result = r;
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* entry = nullptr;
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr && entry == nullptr;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (e->nSig < AfxSig_window) continue;  // a command's entry
      const bool match = e->pnMessage != nullptr ? *e->pnMessage != 0 && *e->pnMessage == message
                                                 : e->nMessage == message;
      if (match) {
        entry = e;
        break;
      }
    }
  }
  if (entry == nullptr) return FALSE;
  // Each handler was kept as AFX_PMSG from the type its signature names; it
  // is called as that type.
  const AFX_PMSG pfn = entry->pfn;
  const POINT point{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  switch (entry->nSig) {
    case AfxSig_wm_v:
      (this->*AfxHandlerAs<void (CWnd::*)()>(pfn))();
      break;
    case AfxSig_wm_vW:
      (this->*AfxHandlerAs<void (CWnd::*)(CWnd*)>(pfn))(LiveWindowOf(wParam));
      break;
    case AfxSig_wm_vwii:
      (this->*AfxHandlerAs<void (CWnd::*)(UINT, int, int)>(pfn))(static_cast<UINT>(wParam), LOWORD(lParam),
                                                                  HIWORD(lParam));
      break;
    case AfxSig_wm_bWww:
      r = (this->*AfxHandlerAs<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(pfn))(LiveWindowOf(wParam), LOWORD(lParam),
                                                                         HIWORD(lParam));
      break;
    case AfxSig_wm_bD: {
      CDC dc;
      const bool hasDc = wParam != 0 && dc.Attach(reinterpret_cast<HDC>(wParam));
      r = (this->*AfxHandlerAs<BOOL (CWnd::*)(CDC*)>(pfn))(hasDc ? &dc : nullptr);
      if (hasDc) dc.Detach();
      break;
    }
    case AfxSig_wm_vwww:
      (this->*AfxHandlerAs<void (CWnd::*)(UINT, UINT, UINT)>(pfn))(static_cast<UINT>(wParam), LOWORD(lParam),
                                                                   HIWORD(lParam));
      break;
    case AfxSig_wm_vwp:
      (this->*AfxHandlerAs<void (CWnd::*)(UINT, POINT)>(pfn))(static_cast<UINT>(wParam), point);
      break;
    case AfxSig_wm_vwwS: {
      CScrollBar* bar = DYNAMIC_DOWNCAST(CScrollBar, LiveWindowOf(static_cast<WPARAM>(lParam)));
      (this->*AfxHandlerAs<void (CWnd::*)(UINT, UINT, CScrollBar*)>(pfn))(LOWORD(wParam), HIWORD(wParam), bar);
      break;
    }
    case AfxSig_wm_iC:
      r = (this->*AfxHandlerAs<int (CWnd::*)(LPCREATESTRUCT)>(pfn))(reinterpret_cast<LPCREATESTRUCT>(lParam));
      break;
    case AfxSig_wm_lwl:
      r = (this->*AfxHandlerAs<LRESULT (CWnd::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
      break;
    // Menus (menu.h)
    case AfxSig_wm_vWp:
      (this->*AfxHandlerAs<void (CWnd::*)(CWnd*, POINT)>(pfn))(LiveWindowOf(wParam), point);
      break;
    default:
      return FALSE;
  }
  *result = r;
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      CWnd::OnPaint();
      return 0;
    case WM_SETFOCUS:
      // A site passes the focus on to the component's window it hosts.
      if (m_pHosted != nullptr && m_pHosted->GetSafeHwnd() != nullptr) m_pHosted->SetFocus();
      return 0;
    case WM_CLOSE:
      platform_loop::CloseWindow(this);  // may delete this window
      return 0;
    case WM_MOUSEACTIVATE:
      // A child asks its parent first and takes the parent's answer.
      if (m_pParent != nullptr) {
        if (const LRESULT answer = m_pParent->SendMessage(WM_MOUSEACTIVATE, wParam, lParam)) return answer;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR:
      if (m_pParent != nullptr && m_pParent->SendMessage(WM_SETCURSOR, wParam, lParam)) return TRUE;
      ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
      return FALSE;
    case WM_SETTEXT:
      SetWindowText(reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_SETICON:
      return reinterpret_cast<LRESULT>(SetIcon(reinterpret_cast<HICON>(lParam), wParam == ICON_BIG));
    case WM_RBUTTONUP: {
      // The right button's release asks for the context menu at the point,
      // on the screen.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      ClientToScreen(&p);
      SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()), MAKELONG(p.x, p.y));
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The menu key and Shift+F10 ask for it from the keyboard: no point.
      if (wParam == VK_APPS || (wParam == VK_F1 + 9 && PlatformKeyHeld(VK_SHIFT) && !PlatformKeyHeld(VK_CONTROL) &&
                                !PlatformKeyHeld(VK_MENU)))
        SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()), MAKELONG(-1, -1));
      return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // A child that does not handle them passes them to its parent.
      if (m_pParent != nullptr && (GetStyle() & WS_CHILD) != 0) return m_pParent->SendMessage(message, wParam, lParam);
      return 0;
    case WM_IME_CHAR:
      // An input method's character as the keyboard's bytes, lead byte
      // first.  The Mongolian input method's letters carry no character in
      // wParam, and a wParam beyond 16 bits is none.
      if ((lParam & IME_MONGOLIAN_CHAR) || wParam > 0xFFFF) return 0;
      if (wParam > 0xFF) SendMessage(WM_CHAR, (wParam >> 8) & 0xFF, lParam);
      SendMessage(WM_CHAR, wParam & 0xFF, lParam);
      return 0;
    default:
      return 0;
  }
}

LRESULT CWnd::Default() {
  const MessageInHand* m = t_inHand;
  if (m == nullptr || m->window != this) return 0;
  return DefWindowProc(m->message, m->wParam, m->lParam);
}

// ---- Default handlers --------------------------------------------------------------------

void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnLButtonDblClk(UINT, POINT) { Default(); }
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
// Menus (menu.h)
void CWnd::OnContextMenu(CWnd*, POINT) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnMouseMove(UINT, POINT) { Default(); }
void CWnd::OnLButtonDown(UINT, POINT) { Default(); }
void CWnd::OnLButtonUp(UINT, POINT) { Default(); }

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

// ---- Focus -------------------------------------------------------------------------------

CWnd* CWnd::SetFocus() {
  if (!m_bCreated) return nullptr;
  HWND old = ::SetFocus(GetSafeHwnd());
  return old ? FromHandle(old) : nullptr;
}

CWnd* CWnd::GetFocus() {
  HWND h = ::GetFocus();
  return h ? FromHandle(h) : nullptr;
}

namespace platform_dragdrop {
void WindowGoing(HWND window);  // dragdrop.cpp: the window's drop target is revoked
}  // namespace platform_dragdrop

namespace platform_wnd {

void WindowGoing(CWnd* window) {
  HWND focus = g_focus.load();
  if (focus != nullptr && Contains(window, CWnd::FromHandle(focus))) {
    g_focus = nullptr;
    CWnd::FromHandle(focus)->SendMessage(WM_KILLFOCUS, 0);
  }
  ForgetMainWindow(window);
  // The message loop lets go of its messages, timers and capture.
  platform_loop::WindowGoing(window->GetSafeHwnd());
  ScrollBarsGone(window);
  platform_dragdrop::WindowGoing(window->GetSafeHwnd());
}

}  // namespace platform_wnd

extern "C" {

HWND SetFocus(HWND window) {
  if (window != nullptr && !IsWindow(window)) return nullptr;
  HWND old = g_focus.load();
  if (old == window) return old;
  g_focus = nullptr;
  if (old != nullptr && IsWindow(old))
    CWnd::FromHandle(old)->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(window));
  // A handler that moved the focus itself has decided where it goes.
  if (g_focus.load() != nullptr) return old;
  if (window != nullptr && IsWindow(window)) {
    g_focus = window;
    CWnd::FromHandle(window)->SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
  }
  return old;
}

HWND GetFocus() { return g_focus.load(); }

BOOL IsZoomed(HWND window) { return IsWindow(window) && CWnd::FromHandle(window)->IsZoomed(); }

// ---- Registered messages ----

UINT RegisterWindowMessageA(LPCSTR name) {
  if (name == nullptr || *name == 0) return 0;
  std::string key;
  for (const char* p = name; *p != 0; ++p) {
    const BYTE b = static_cast<BYTE>(*p);
    if (IsDBCSLeadByte(b) && p[1] != 0) {
      key += *p;
      key += *++p;  // a trail byte is no letter
    } else {
      key += static_cast<char>(b < 0x80 ? std::tolower(b) : b);
    }
  }
  // The registered message names.  Any thread, under lock.
  static std::mutex lock;
  static auto* names = new std::map<std::string, UINT>();
  std::lock_guard<std::mutex> g(lock);
  auto found = names->find(key);
  if (found != names->end()) return found->second;
  const UINT next = 0xC000 + static_cast<UINT>(names->size());
  if (next > 0xFFFF) return 0;
  names->emplace(key, next);
  return next;
}

}  // extern "C"

// ---- By handle ---------------------------------------------------------------------------

BOOL SetWindowText(HWND window, LPCSTR text) {
  if (!IsWindow(window)) return FALSE;
  CWnd::FromHandle(window)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  return TRUE;
}
