#pragma once
// The X11 display behind the message loop, shared by its sources: the
// display and its windows (x11display.cpp), the keyboard, the mouse and the
// input method (x11input.cpp), the clipboard and its selections
// (x11clipboard.cpp) and the cursors (x11cursor.cpp).  It reaches the
// platform only through the backend door: it is told what to show and
// reports what the user did.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <map>
#include <string>
#include <vector>

#include "backend.h"

namespace platform_x11 {

// The connection is gone (Xlib's I/O error handler says so).
// Set by Xlib's I/O error handlers on the thread whose Xlib call failed.
extern bool g_ioLost;

// X sizes and positions are 16-bit.
int ClampSize(long v);
int ClampPosition(long v);

class X11Display : public platform_loop::DisplayBackend {
 public:
  explicit X11Display(Display* d);
  ~X11Display() override;

  bool Usable() const { return m_visual != nullptr; }

  int Descriptor() override { return g_ioLost ? -1 : ConnectionNumber(m_d); }
  bool ReadEvents() override;
  void Sync() override;
  void CaptureChanged(HWND window) override;
  std::string LostReason() override { return "the connection to the X display was lost"; }
  int NextChangeMs() override { return platform_door::NextChangeMs(); }

  // ---- The clipboard: the X CLIPBOARD selection, text as UTF8_STRING and,
  // for the programs of this system, the CF_TEXT bytes as PLATFORM_CF_TEXT ----
  void ClipboardClaimed() override;
  bool ClipboardIsForeign() override;
  bool FetchClipboardData(UINT format, std::string& bytes) override;
  std::vector<UINT> ForeignClipboardFormats() override;

  unsigned long WindowId(HWND window);
  std::vector<RECT> TakePuts(HWND window);

 private:
  struct Top {
    Window xid = 0;
    uint64_t order = 0;
    std::string title;
    bool mapped = false;
    int width = 0;  // the size of the client area the X window shows
    int height = 0;
    // A frame's menu bar: a strip of this height above the client area, in
    // the X window (which is that much taller and starts that much higher).
    int strip = 0;
    XIC ic = nullptr;
    std::vector<RECT> puts;  // for tests
    bool popup = false;      // a pop-up menu's window
  };

  void Forget(HWND hwnd, Top& t);
  // The shown window holding `window`.
  Top* TopOf(HWND window);
  HWND HwndOf(Window xid);
  void Make(const platform_door::TopLevel& l, Top& t);
  void Update(const platform_door::TopLevel& l, Top& t);
  void Put(HWND hwnd, Top& t);
  void Handle(XEvent& e);

  // ---- Input (x11input.cpp) ----
  void OpenInputMethod();
  void MakeInputContext(Top& t);
  void Key(HWND top, XKeyEvent& k, bool press);
  // The virtual key of the Latin key at the place of `keycode`; 0 where
  // there is none.
  UINT LatinKeyAt(unsigned keycode);
  // The Caps, Num and Scroll Lock states of the server into the key state.
  void ReadLocks();
  void Button(HWND top, XButtonEvent& b, bool press);
  void Motion(HWND top, XMotionEvent& m);
  void Focus(HWND top, Top& t, bool in);

  // ---- The clipboard (x11clipboard.cpp) ----
  void InternClipboardAtoms();
  // An event for the clipboard's own window.
  void ClipboardEvent(XEvent& e);
  // Another program asks for the clipboard's text (or what it offers).
  void AnswerSelectionRequest(const XSelectionRequestEvent& r);
  // The clipboard owner's data converted to `target`, when it answers with
  // data of type `type`, in one property.
  bool ConvertClipboard(Atom target, Atom type, std::string& data);
  // The targets the clipboard's owner offers (none when it does not say).
  std::vector<Atom> ClipboardTargets();

  // ---- Cursors (x11cursor.cpp) ----
  // The X cursor of a cursor handle, made when first asked for (0: X's own).
  ::Cursor CursorOf(HCURSOR cursor);
  // The cursor the program set last, over the window.
  void ShowCursor(HWND hwnd, Top& t);
  void FreeCursors();

  Display* m_d;
  int m_screen = 0;
  Visual* m_visual = nullptr;
  int m_depth = 0;
  Atom m_deleteWindow = 0, m_protocols = 0, m_netName = 0, m_utf8 = 0;
  Atom m_clipboard = 0, m_targets = 0, m_fetched = 0, m_ownText = 0;
  Atom m_lockIndicators[3] = {0, 0, 0};  // the indicators of Caps, Num and Scroll Lock
  Window m_clipWindow = 0;
  bool m_ownsClipboard = false;
  XIM m_im = nullptr;
  // The keyboard's key names (the places of its keys), read when first
  // needed and again after the mapping changed.
  XkbDescPtr m_keyNames = nullptr;
  std::map<HWND, Top> m_tops;
  std::map<Window, HWND> m_byX;
  std::map<HCURSOR, ::Cursor> m_cursors;
  std::map<HWND, HCURSOR> m_cursorShown;
};

}  // namespace platform_x11
