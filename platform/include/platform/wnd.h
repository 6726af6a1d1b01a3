#pragma once
// Windows, headless: a window is an object with an id, a text, styles, a
// rectangle in its parent's client area and children.  Nothing is drawn;
// everything is inspectable.  A window may also host a component (an ActiveX
// control) created by class id and driven through its dispatch interface.
// Key state that tests set, and icons as named resources.
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/framework.h"
#include "platform/windef.h"
#include "platform/wndmsg.h"

struct HICON__;
typedef HICON__* HICON;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct CCreateContext;
class CFrameWnd;
struct tagSCROLLINFO;
typedef tagSCROLLINFO* LPSCROLLINFO;
typedef const tagSCROLLINFO* LPCSCROLLINFO;

// ---- Styles ----------------------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_CLIENTEDGE 0x00000200L
// The button style of a group box, which the mouse passes through to what
// lies under it (a window's hit test); the other button styles are dialog.h's.
#define BS_GROUPBOX 0x00000007L
#define BS_TYPEMASK 0x0000000FL

#define SW_HIDE 0
#define SW_SHOW 5

// ---- Messages the window layer dispatches ---------------------------------------------
#define WM_SIZE 0x0005
#define WM_SETICON 0x0080
#define WM_NOTIFY 0x004E
#define WM_LBUTTONDBLCLK 0x0203
#define SIZE_RESTORED 0
#define ICON_SMALL 0
#define ICON_BIG 1

// Mouse message flags.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// Virtual keys.
#define VK_LBUTTON 0x01
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
// Keys of the editing fields.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
// The rest of the keyboard, as the key table of a display names it.
#define VK_CLEAR 0x0C
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_SNAPSHOT 0x2C
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// The header of a notification from a control to its parent.
struct tagNMHDR {
  HWND hwndFrom;
  uintptr_t idFrom;
  UINT code;
};
typedef tagNMHDR NMHDR;
typedef tagNMHDR* LPNMHDR;

extern "C" {
// The state of a virtual key: the high bit (0x8000) set while it is held,
// the low bit toggled by each press.  Tests set it.
PLATFORM_API SHORT GetKeyState(int virtualKey);
// Whether a virtual key is held now.
inline bool PlatformKeyHeld(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }
PLATFORM_API SHORT GetAsyncKeyState(int virtualKey);
PLATFORM_API void PlatformSetKeyState(int virtualKey, BOOL down);
// Sets the key's toggled state (the low bit): a lock key's state as the
// display has it.
PLATFORM_API void PlatformSetKeyToggled(int virtualKey, BOOL on);
// Lets go of every key.
PLATFORM_API void PlatformReleaseAllKeys();

// An icon resource of a module, by number.  The same module and number give
// the same handle.  Nothing is drawn, so an icon is only its name.
PLATFORM_API HICON LoadIconA(HINSTANCE module, LPCSTR name);
// The resource number an icon was loaded by; 0 for no icon.
PLATFORM_API UINT PlatformIconId(HICON icon);
}

#define MAKEINTRESOURCEA(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define MAKEINTRESOURCE MAKEINTRESOURCEA

// ---- Windows ----------------------------------------------------------------------------

class CWnd;
namespace platform_wnd {
// Lets a window's hosted component go as the window is destroyed: its
// events' connection, its site and the window's reference (the control
// hosting's, inside the library).
void ReleaseControl(CWnd* window);
}  // namespace platform_wnd

class PLATFORM_API CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd();
  // Destroys the window and its children.
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Makes the window: `className` names its kind ("Button", "Static",
  // "SysListView32", ...), `rect` lies in the parent's client area.  A child
  // joins its parent's list of children.  Then WM_CREATE, whose
  // CREATESTRUCT carries `context`; a handler answering -1 destroys the
  // window again.  FALSE when it exists already or WM_CREATE refused it.
  virtual BOOL Create(LPCSTR className, LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      CCreateContext* context = nullptr);
  // Makes the window host the component of class `clsid` and keeps its
  // dispatch interface: the component is made, the window created, the
  // component given its client site (IOleObject), then loaded from
  // `initData` (`initSize` bytes of its persisted properties) or started
  // afresh (IPersistStreamInit), then activated in place, which makes its
  // window.  FALSE, and no window, when the class is not registered, its
  // object has no dispatch interface, or a step fails.
  //
  // With an event sink set (SetControlEventSink, before this call), the
  // sink is connected to the component's connection point of its event
  // interface right after the client site is given and before the load or
  // the fresh start, so that events the component raises while it starts
  // reach it; a component that refuses the connection fails the creation.
  BOOL CreateControl(REFCLSID clsid, LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                     const BYTE* initData = nullptr, size_t initSize = 0);
  // The host's listener for the next CreateControl: `sink` answers the
  // event interface `eventInterface` (PlatformEventSink::New makes one from
  // an event map).  The window keeps a reference to it; the connection and
  // the reference go when the window is destroyed.  A null sink clears it.
  // Nothing happens while the window exists.
  void SetControlEventSink(REFIID eventInterface, IUnknown* sink);
  // Takes the focus from the window (or a child that has it), sends
  // WM_DESTROY, leaves the parent, destroys the children, releases a hosted
  // component, then PostNcDestroy.
  virtual BOOL DestroyWindow();

  HWND GetSafeHwnd() const { return m_bCreated ? reinterpret_cast<HWND>(const_cast<CWnd*>(this)) : nullptr; }
  static CWnd* FromHandle(HWND hwnd) { return reinterpret_cast<CWnd*>(hwnd); }
  const std::string& GetClassName() const { return m_strClass; }

  // ---- Tree ----
  CWnd* GetParent() const { return m_pParent; }
  int GetDlgCtrlID() const { return static_cast<int>(m_nID); }
  // The child with `id`, or null.
  CWnd* GetDlgItem(int id) const;
  const std::vector<CWnd*>& GetChildren() const { return m_children; }
  // The visible child whose rectangle holds `point` (client coordinates), or null.
  CWnd* ChildWindowFromPoint(POINT point) const;

  // ---- State ----
  void SetWindowText(LPCSTR text) { m_strText = text ? text : ""; }
  std::string GetWindowText() const { return m_strText; }
  DWORD GetStyle() const { return m_dwStyle; }
  // Removes then adds style bits.  TRUE when the style changed.
  BOOL ModifyStyle(DWORD remove, DWORD add);
  BOOL EnableWindow(BOOL enable = TRUE);  // TRUE when it was disabled before
  BOOL IsWindowEnabled() const { return (m_dwStyle & WS_DISABLED) == 0; }
  BOOL ShowWindow(int command);  // TRUE when it was visible before
  BOOL IsWindowVisible() const;  // visible itself and every parent
  BOOL IsZoomed() const { return (m_dwStyle & WS_MAXIMIZE) != 0; }
  // The nearest parent that is a frame window, or null.
  CFrameWnd* GetParentFrame() const;
  HICON SetIcon(HICON icon, BOOL big);
  HICON GetIcon(BOOL big) const { return big ? m_hIconBig : m_hIconSmall; }

  // ---- Geometry ----
  // The window's rectangle in its parent's client coordinates.
  void GetWindowRect(LPRECT rect) const { *rect = m_rect; }
  // (0, 0, width, height) of the client area, which is the whole window.
  void GetClientRect(LPRECT rect) const;
  // Moves the window; a change of size sends WM_SIZE to it.
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  // Between client and screen coordinates (paint.h).
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;

  // ---- Painting (paint.h) ----
  void Invalidate(BOOL erase = TRUE) { InvalidateRect(nullptr, erase); }
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void ValidateRect(LPCRECT rect);
  void UpdateWindow();
  BOOL GetUpdateRect(LPRECT rect, BOOL erase = FALSE);
  void ScrollWindow(int dx, int dy, LPCRECT rect = nullptr, LPCRECT clip = nullptr);

  // ---- The caret (paint.h) ----
  void CreateSolidCaret(int width, int height);
  void CreateGrayCaret(int width, int height);
  void ShowCaret();
  void HideCaret();
  static void SetCaretPos(POINT point);
  static POINT GetCaretPos();

  // ---- Focus ----
  // Gives the window the focus (::SetFocus); the window that had it, or null.
  CWnd* SetFocus();
  static CWnd* GetFocus();

  // ---- Messages (wndmsg.h) ----
  // The window's answer to a message: WindowProc with the message in hand.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // OnWndMsg, and DefWindowProc for a message it does not handle.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // WM_COMMAND to OnCommand, WM_NOTIFY to OnNotify, any other message to
  // the handler of its entry in the message maps.  FALSE when nothing
  // handled it.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // What a window does with a message nobody handles: WM_PAINT validates
  // (BeginPaint, EndPaint); WM_SETCURSOR asks the parent first and, when it
  // does not answer TRUE, sets the arrow; WM_SETTEXT sets the text;
  // WM_SETICON sets an icon; anything else answers 0.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The message in hand passed on to DefWindowProc; 0, with nothing done,
  // outside the handling of a message to this window.
  LRESULT Default();

  // A command from a menu, accelerator or control (WM_COMMAND): routed
  // through the message map.  TRUE when handled.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // A notification of a child control (WM_NOTIFY).  TRUE when handled.
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A notification the window sent to its parent, offered back to it first
  // (the framework's reflection): TRUE, with *result the parent's answer,
  // when it handled it, so the parent does not.  The framework's handler
  // handles nothing (FALSE).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // These three are in CWnd's own message map, so an override is reached
  // without an entry of its own.  Each passes the message on (Default).
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnPaint();
  virtual void OnLButtonDblClk(UINT flags, POINT point);
  // Handlers that a message map entry reaches (ON_WM_...); each passes the
  // message on (Default).
  int OnCreate(LPCREATESTRUCT create);
  void OnDestroy();
  void OnSetFocus(CWnd* oldWnd);
  void OnKillFocus(CWnd* newWnd);
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnKeyUp(UINT key, UINT repeat, UINT flags);
  void OnChar(UINT code, UINT repeat, UINT flags);
  void OnHScroll(UINT code, UINT position, CScrollBar* bar);
  void OnVScroll(UINT code, UINT position, CScrollBar* bar);
  void OnMouseMove(UINT flags, POINT point);
  void OnLButtonDown(UINT flags, POINT point);
  void OnLButtonUp(UINT flags, POINT point);
  // Menus (menu.h)
  void OnContextMenu(CWnd* window, POINT point);

  // ---- Scroll bars (scrollbar.h) ----
  BOOL ShowScrollBar(UINT bar, BOOL show = TRUE);
  BOOL SetScrollInfo(int bar, LPCSCROLLINFO info, BOOL redraw = TRUE);
  BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = 0x17 /* SIF_ALL */);
  void GetScrollRange(int bar, int* minPos, int* maxPos) const;
  int GetScrollPos(int bar) const;
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
  // The sibling scroll bar control that stands in for the window's own bar
  // (a splitter's); null here.
  virtual CScrollBar* GetScrollBarCtrl(int bar) const;

  // ---- Hosted component ----
  // The hosted component's dispatch interface (not AddRef'ed), or null.
  IDispatch* GetControlDispatch() const { return m_pDispatch; }
  // Calls member `id` of the hosted component.  `paramInfo` is a
  // zero-terminated list of argument types (VTS_... below) matching the
  // arguments that follow: VTS_I2 an int holding a short, VTS_I4 a LONG,
  // VTS_UI4 a ULONG, VTS_BOOL a BOOL, VTS_BSTR an LPCOLESTR (passed as a
  // new BSTR; null stays null).  The result, when vtRet is not VT_EMPTY,
  // goes to *pvRet (VT_I2 SHORT, VT_I4 LONG, VT_UI4 ULONG, VT_BOOL BOOL,
  // VT_BSTR a BSTR the caller frees).
  // The HRESULT of the call; E_FAIL when no component is hosted.
  HRESULT InvokeHelper(DISPID id, WORD flags, VARTYPE vtRet, void* pvRet, const BYTE* paramInfo, ...);

  // ---- Before dispatch ----
  // Offered a message (keys and characters) for the window or one of its
  // children before it is dispatched; TRUE takes it (it is then not sent).
  // The base takes nothing.
  virtual BOOL PreTranslateMessage(MSG* msg);

  // ---- Subclassing (combo box work) ----
  // Makes this object the window of `parent`'s control `id`: the control's
  // class, text, style, rectangle and id are taken over at its place among
  // the parent's children (its order for Tab stays), the old window is
  // destroyed, and no WM_CREATE is sent (the window exists already).  FALSE
  // when this object has a window, or there is no such control.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);

 protected:
  // The window was made (`Create` or from a dialog template).
  virtual void OnCreated() {}
  // After SubclassDlgItem, before `old` is destroyed: a control class takes
  // over the old window's own state.
  virtual void OnSubclassed(CWnd* old) { (void)old; }
  // The last call of DestroyWindow; a window the framework made for itself
  // (m_bAutoDelete) deletes itself here.
  virtual void PostNcDestroy();

 public:
  // Set on the windows the framework makes by run-time class (frames and
  // their views), which it deletes when they are destroyed.
  BOOL m_bAutoDelete = FALSE;

  // ---- Destruction and hosting ----
  // TRUE from the start of DestroyWindow until the window is gone: no timer
  // is set for it and no idle update reaches it meanwhile.
  BOOL IsBeingDestroyed() const { return m_bDestroying; }
  // The window of the component a site hosts (a child covering the site,
  // moved and destroyed with it), or null.
  CWnd* GetHostedWindow() const { return m_pHosted; }
  // The site hosting the component whose window this is, or null.
  CWnd* GetControlSite() const { return m_pSite; }

 protected:
  BOOL m_bDestroying = FALSE;
  CWnd* m_pHosted = nullptr;
  CWnd* m_pSite = nullptr;
  friend class COleControl;

 protected:

  std::string m_strClass;
  std::string m_strText;
  DWORD m_dwStyle = 0;
  RECT m_rect{0, 0, 0, 0};
  UINT m_nID = 0;
  CWnd* m_pParent = nullptr;
  std::vector<CWnd*> m_children;
  BOOL m_bCreated = FALSE;
  HICON m_hIconBig = nullptr;
  HICON m_hIconSmall = nullptr;
  IDispatch* m_pDispatch = nullptr;
  // The host's listener of the hosted component and its connection.
  IUnknown* m_pEventSink = nullptr;
  IID m_eventInterface{};
  DWORD m_dwEventCookie = 0;
  friend void platform_wnd::ReleaseControl(CWnd* window);

  DECLARE_MESSAGE_MAP()
};

// CScrollBar, the scroll bar control, is in scrollbar.h (included below).

// Argument types of InvokeHelper.
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_UI4 "\x13"
#define VTS_BSTR "\x08"
#define VTS_BOOL "\x0B"
#define VTS_NONE ""
#define VTS_(x) reinterpret_cast<const BYTE*>(x)

extern "C" {
// A double click of the left button at `point` (client coordinates of
// `window`), as the user makes it: it reaches the visible child under the
// point, else the window itself.  The flags carry the held Ctrl and Shift keys.
PLATFORM_API void PlatformDoubleClick(CWnd* window, POINT point);
}

// ---- Window handles ----------------------------------------------------------------------
// The calls on window handles.  A handle is the window object's; a handle
// of no live window (null, or of a window destroyed) is refused by every
// call, which then answers 0 or null.

#define GW_HWNDNEXT 2
#define GWL_STYLE (-16)

// Button messages: BM_SETCHECK takes the state in wParam, BM_GETCHECK answers it.
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BST_UNCHECKED 0
#define BST_CHECKED 1

extern "C" {
// TRUE while the handle is a window's that has been made and not destroyed.
PLATFORM_API BOOL IsWindow(HWND window);
// The child of `dialog` with `id`, or null.
PLATFORM_API HWND GetDlgItem(HWND dialog, int id);
// GW_HWNDNEXT: the sibling after the window in its parent's order of
// children (the order they were made in); null after the last, for a window
// without parent and for any other command.
PLATFORM_API HWND GetWindow(HWND window, UINT command);
// Copies the window's class name, cut to size - 1 bytes and terminated;
// returns the bytes copied (0 when nothing could be).
PLATFORM_API int GetClassNameA(HWND window, LPSTR className, int size);
// Sends the message to the window and returns its answer.
PLATFORM_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// GWL_STYLE: the window's style; 0 for any other index.
PLATFORM_API LONG GetWindowLongA(HWND window, int index);
// GWL_STYLE: sets the style and returns the one before; any other index
// changes nothing and answers 0.
PLATFORM_API LONG SetWindowLongA(HWND window, int index, LONG value);
}

inline LRESULT SendMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageA(window, message, wParam, lParam);
}

#include "platform/scrollbar.h"

// ---- Key routing ---------------------------------------------------------------------------
// How a message taken from the queue reaches its window (the framework's
// loop does this for every message; PlatformRouteMessage):
//  1. The walk before dispatch (PlatformPreTranslateMessage): the message's
//     window and then each of its parents is offered the message through
//     CWnd::PreTranslateMessage until one takes it.  For a message to a
//     window inside a hosted component (the component's window or one of
//     its descendants) the walk starts at the component's site instead and
//     goes up through the host's windows only, skipping every window inside
//     the component: a host view sees its own keys first, then the host's
//     frame applies its accelerators.
//  2. Still not taken: the hosted component's window itself is offered it
//     (CWnd::PreTranslateMessage of the component: its keyboard filter).
//  3. Still not taken: TranslateMessage posts the characters of a key, and
//     the message is dispatched to its window (the focus window for keys),
//     whose handlers may apply an accelerator table of their own.
// A key message is translated by one accelerator table at most: every
// accelerator translation asks PlatformAcceleratorMayTranslate first and
// reports with PlatformAcceleratorTranslated a key it turned into a
// command; a later translation of the routed key message answers FALSE.
// A table that does not hold the key lets it go on: so a host frame's
// table takes precedence over a hosted view's, and a key the host's table
// does not hold reaches the focused view's own table.
extern "C" {
// Routes the message as above.  TRUE when the walk (steps 1 and 2) took it.
PLATFORM_API BOOL PlatformRouteMessage(MSG* msg);
// Asked by an accelerator translation with the key message it translates:
// FALSE when that message is the one being routed and a table translated
// it already; otherwise TRUE.
PLATFORM_API BOOL PlatformAcceleratorMayTranslate(const MSG* msg);
// Told by an accelerator translation that turned the key message into a
// command: the routed message counts as translated from now on.
PLATFORM_API void PlatformAcceleratorTranslated(const MSG* msg);
}
