#pragma once
// Window messages as the window layer dispatches them: their numbers, the
// message map entries that bind them to handlers (ON_WM_..., ON_MESSAGE,
// ON_REGISTERED_MESSAGE), registered messages, and sending to a window by
// handle.  Included by wnd.h.
//
// CWnd::SendMessage hands a message to the window's WindowProc, which looks
// for an entry in the window's message map and its bases' maps and calls
// the handler; a message without an entry goes to the virtual
// DefWindowProc.  A handler's Default() passes the message it is handling
// on to DefWindowProc; outside the handling of a message to that window it
// does nothing and answers 0.
#include "platform/framework.h"
#include "platform/windef.h"

class CWnd;
class CDC;
class CScrollBar;
struct HMENU__;
typedef HMENU__* HMENU;

// ---- Messages -----------------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_SETTEXT 0x000C
#define WM_PAINT 0x000F
#define WM_ERASEBKGND 0x0014
#define WM_SETCURSOR 0x0020
// A mouse button went down over a child window: sent to that window
// first, wParam its top-level window, LOWORD(lParam) the hit-test code and
// HIWORD(lParam) the button's message.  The answer (MA_...) tells whether
// the top-level window activates (takes the focus, unless the focus is in
// it already) and whether the press is eaten (never reaches the window).
// Unhandled, a child answers what its parent answers, else MA_ACTIVATE.
#define WM_MOUSEACTIVATE 0x0021
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_USER 0x0400

// Hit-test codes of WM_SETCURSOR (the low word of lParam).
#define HTERROR (-2)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTHSCROLL 6
#define HTVSCROLL 7

// What WM_CREATE carries.
struct CREATESTRUCTA {
  LPVOID lpCreateParams;  // the CCreateContext* of a framework window
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCTA CREATESTRUCT;
typedef CREATESTRUCTA* LPCREATESTRUCT;

// ---- Handler signatures of window message entries ----------------------------------------
enum AfxSigWnd : UINT {
  AfxSig_wm_v = AfxSig_window,  // void ()
  AfxSig_wm_vW,                 // void (CWnd* other): focus
  AfxSig_wm_vwii,               // void (UINT type, int cx, int cy): WM_SIZE
  AfxSig_wm_bWww,               // BOOL (CWnd* window, UINT hitTest, UINT message): WM_SETCURSOR
  AfxSig_wm_bD,                 // BOOL (CDC*): WM_ERASEBKGND
  AfxSig_wm_vwww,               // void (UINT key, UINT repeat, UINT flags): keys
  AfxSig_wm_vwp,                // void (UINT flags, POINT): mouse
  AfxSig_wm_vwwS,               // void (UINT code, UINT position, CScrollBar*): scrolling
  AfxSig_wm_iC,                 // int (LPCREATESTRUCT): WM_CREATE, -1 fails the creation
  AfxSig_wm_lwl,                // LRESULT (WPARAM, LPARAM): ON_MESSAGE, ON_REGISTERED_MESSAGE
  // Menus (menu.h)
  AfxSig_wm_vWp,                // void (CWnd* window, POINT screen): WM_CONTEXTMENU
};

#define AFX_WND_ENTRY_(message, sig, type, memberFxn) \
  {(UINT)(message), 0, 0, 0, (UINT)(sig), AfxHandlerOf(static_cast<type>(&ThisClass::memberFxn)), nullptr},

#define ON_WM_CREATE() AFX_WND_ENTRY_(WM_CREATE, AfxSig_wm_iC, int (CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() AFX_WND_ENTRY_(WM_DESTROY, AfxSig_wm_v, void (CWnd::*)(), OnDestroy)
#define ON_WM_PAINT() AFX_WND_ENTRY_(WM_PAINT, AfxSig_wm_v, void (CWnd::*)(), OnPaint)
#define ON_WM_SIZE() AFX_WND_ENTRY_(WM_SIZE, AfxSig_wm_vwii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_SETFOCUS() AFX_WND_ENTRY_(WM_SETFOCUS, AfxSig_wm_vW, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WND_ENTRY_(WM_KILLFOCUS, AfxSig_wm_vW, void (CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_SETCURSOR() \
  AFX_WND_ENTRY_(WM_SETCURSOR, AfxSig_wm_bWww, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_ERASEBKGND() AFX_WND_ENTRY_(WM_ERASEBKGND, AfxSig_wm_bD, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_KEYDOWN() AFX_WND_ENTRY_(WM_KEYDOWN, AfxSig_wm_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() AFX_WND_ENTRY_(WM_KEYUP, AfxSig_wm_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() AFX_WND_ENTRY_(WM_CHAR, AfxSig_wm_vwww, void (CWnd::*)(UINT, UINT, UINT), OnChar)
#define ON_WM_HSCROLL() \
  AFX_WND_ENTRY_(WM_HSCROLL, AfxSig_wm_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() \
  AFX_WND_ENTRY_(WM_VSCROLL, AfxSig_wm_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_MOUSEMOVE() AFX_WND_ENTRY_(WM_MOUSEMOVE, AfxSig_wm_vwp, void (CWnd::*)(UINT, POINT), OnMouseMove)
#define ON_WM_LBUTTONDOWN() \
  AFX_WND_ENTRY_(WM_LBUTTONDOWN, AfxSig_wm_vwp, void (CWnd::*)(UINT, POINT), OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WND_ENTRY_(WM_LBUTTONUP, AfxSig_wm_vwp, void (CWnd::*)(UINT, POINT), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() \
  AFX_WND_ENTRY_(WM_LBUTTONDBLCLK, AfxSig_wm_vwp, void (CWnd::*)(UINT, POINT), OnLButtonDblClk)
// WM_CONTEXTMENU: the window clicked and the screen point, (-1, -1) from the
// keyboard.
#define WM_CONTEXTMENU 0x007B
#define ON_WM_CONTEXTMENU() \
  AFX_WND_ENTRY_(WM_CONTEXTMENU, AfxSig_wm_vWp, void (CWnd::*)(CWnd*, POINT), OnContextMenu)
// Any message by number, to a handler LRESULT (WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) \
  AFX_WND_ENTRY_(message, AfxSig_wm_lwl, LRESULT (CWnd::*)(WPARAM, LPARAM), memberFxn)
// A registered message: `nMessageVariable` is the UINT that holds the number
// RegisterWindowMessage gave; it is read at each dispatch, so the entry
// holds whatever the module registered when it was loaded.  A variable
// still 0 matches nothing.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                         \
  {0, 0, 0, 0, (UINT)AfxSig_wm_lwl,                                                                \
   AfxHandlerOf(static_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(&ThisClass::memberFxn)), &(nMessageVariable)},

extern "C" {
// The number of the message `name`: the same number for the same name,
// whatever its case (ASCII letters; the second byte of a double-byte code
// page 936 character is taken as it is), and a new one from 0xC000 up for a
// new name.  0 for a null or empty name, and once all 0x4000 numbers are
// given.
PLATFORM_API UINT RegisterWindowMessageA(LPCSTR name);

// IsWindow (wnd.h) tells whether a handle names a window that exists.
// TRUE when the window exists and has WS_MAXIMIZE.
PLATFORM_API BOOL IsZoomed(HWND window);

// The keyboard focus.  SetFocus gives it to `window` (null: to none) and
// answers the window that had it; WM_KILLFOCUS (wParam the new window) goes
// to the window that loses it, with the focus on none meanwhile, then
// WM_SETFOCUS (wParam the old window) to the window that gets it.  A
// window that does not exist does not get it (null, nothing sent); the
// window that has it already is sent nothing.
PLATFORM_API HWND SetFocus(HWND window);
PLATFORM_API HWND GetFocus();
}
inline UINT RegisterWindowMessage(LPCSTR name) { return RegisterWindowMessageA(name); }

// SendMessage by handle is in wnd.h: 0 with nothing sent for a handle of
// no window.
// Sets a window's text (WM_SETTEXT); FALSE when the handle names no window.
PLATFORM_API BOOL SetWindowText(HWND window, LPCSTR text);

// ---- A message on its way to a window, and the walk before it arrives --------------------
// (keys and characters pass the framework's PreTranslateMessage walk first)
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_IME_CHAR 0x0286
// lParam of a WM_IME_CHAR from the Mongolian input method: this bit, bits
// 3-7 the kind (1 a letter), bits 0-2 the script (1 traditional, 2 Todo),
// bits 8-15 the letter's inner code.  Its wParam carries no character.
#define IME_MONGOLIAN_CHAR 0x08000000L
#define WM_IME_COMPOSITION 0x010F

// A message as the queue holds it.  `lPrivate` ties a key message to the
// characters its key produced (TranslateMessage); 0 for every other.
struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  DWORD lPrivate;
};
typedef tagMSG MSG;
typedef tagMSG* LPMSG;

extern "C" {
// The framework's walk: the message's window, then each of its parents,
// is offered the message through CWnd::PreTranslateMessage, until one
// answers TRUE.  TRUE when one did (the message then goes no further).
// FALSE for a null message or a handle of no live window.
PLATFORM_API BOOL PlatformPreTranslateMessage(MSG* msg);
// What a message loop does with a message it took: the walk above, then,
// when nobody took it, the message is sent to its window.  TRUE when the
// walk took it.
PLATFORM_API BOOL PlatformDeliverMessage(MSG* msg);
// A key pressed as the keyboard gives it to the focus window: WM_KEYDOWN
// with `key` delivered as above.  FALSE when no window has the focus.
PLATFORM_API BOOL PlatformPressKeyAtFocus(UINT key);
}
