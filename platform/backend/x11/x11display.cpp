// The X11 display behind the message loop: an X window for every top-level
// window, its composed pixels put where they were drawn, and the display's
// events turned into window messages.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <bitset>
#include <climits>
#include <clocale>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <map>
#include <mutex>

#include "gdistate.h"
#include "loopstate.h"
#include "menuwindow.h"
#include "platform/clock.h"
#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/interactive.h"
#include "platform/paint.h"
#include "platform/scrollbar.h"
#include "wndstate.h"
#include "x11keys.h"

using namespace platform_gdi;

namespace {

// X sizes and positions are 16-bit.
int ClampSize(long v) { return static_cast<int>(std::min<long>(std::max<long>(v, 1), 32767)); }
int ClampPosition(long v) { return static_cast<int>(std::min<long>(std::max<long>(v, -32768), 32767)); }

bool g_ioLost = false;

int OnIoError(Display*) {
  g_ioLost = true;
  return 0;
}

void OnIoErrorExit(Display*, void*) {
  // Returning leaves the program running; the loop ends it with a message.
  g_ioLost = true;
}

int OnError(Display*, XErrorEvent*) {
  // A request on a window that has gone meanwhile: nothing to do.
  return 0;
}

struct Top {
  Window xid = 0;
  uint64_t order = 0;
  std::string title;
  bool mapped = false;
  int width = 0;   // the size the X window has
  int height = 0;
  XIC ic = nullptr;
  RectList exposed;
  std::vector<RECT> puts;  // for tests
  HWND owner = nullptr;    // a modal dialog's owner
  // A frame's menu bar: a strip of this height above the client area, in
  // the X window (which is that much taller and starts that much higher),
  // and what it shows.
  int strip = 0;
  std::string barKey;
  std::vector<uint32_t> barPixels;
  bool menu = false;       // a pop-up menu's window
};

// A rectangle of a window's client area in its X window's coordinates.
RECT UnderBar(RECT r, int strip) {
  OffsetRect(&r, 0, strip);
  return r;
}

class X11Display : public platform_loop::DisplayBackend {
 public:
  explicit X11Display(Display* d) : m_d(d) {
    m_screen = DefaultScreen(d);
    XVisualInfo want{};
    want.screen = m_screen;
    want.depth = 24;
    want.c_class = TrueColor;
    int n = 0;
    XVisualInfo* found = XGetVisualInfo(d, VisualScreenMask | VisualDepthMask | VisualClassMask, &want, &n);
    if (found != nullptr && n > 0) {
      m_visual = found[0].visual;
      m_depth = found[0].depth;
    }
    if (found != nullptr) XFree(found);
    m_deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    m_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    m_netName = XInternAtom(d, "_NET_WM_NAME", False);
    m_utf8 = XInternAtom(d, "UTF8_STRING", False);
    m_clipboard = XInternAtom(d, "CLIPBOARD", False);
    m_targets = XInternAtom(d, "TARGETS", False);
    m_fetched = XInternAtom(d, "PLATFORM_CLIPBOARD_TEXT", False);
    m_ownText = XInternAtom(d, "PLATFORM_CF_TEXT", False);
    m_lockIndicators[0] = XInternAtom(d, "Caps Lock", False);
    m_lockIndicators[1] = XInternAtom(d, "Num Lock", False);
    m_lockIndicators[2] = XInternAtom(d, "Scroll Lock", False);
    // The clipboard's own window: never shown, it owns the selection and
    // receives what other programs give.
    m_clipWindow = XCreateSimpleWindow(d, RootWindow(d, m_screen), 0, 0, 1, 1, 0, 0, 0);
    Bool supported = False;
    XkbSetDetectableAutoRepeat(d, True, &supported);
    std::setlocale(LC_CTYPE, "");
    if (XSupportsLocale()) {
      XSetLocaleModifiers("");
      m_im = XOpenIM(d, nullptr, nullptr, nullptr);
    }
  }

  ~X11Display() override {
    if (!g_ioLost) {
      for (auto& t : m_tops) Forget(t.second);
      for (auto& c : m_cursors)
        if (c.second != 0) XFreeCursor(m_d, c.second);
      if (m_im != nullptr) XCloseIM(m_im);
      if (m_keyNames != nullptr) XkbFreeKeyboard(m_keyNames, 0, True);
      if (m_clipWindow != 0) XDestroyWindow(m_d, m_clipWindow);
      XCloseDisplay(m_d);
    }
  }

  bool Usable() const { return m_visual != nullptr; }

  int Descriptor() override { return g_ioLost ? -1 : ConnectionNumber(m_d); }

  bool ReadEvents() override {
    if (g_ioLost) return false;
    while (!g_ioLost && XPending(m_d) > 0) {
      XEvent e;
      XNextEvent(m_d, &e);
      if (XFilterEvent(&e, None)) continue;
      Handle(e);
    }
    return !g_ioLost;
  }

  void Sync() override;

  void CaptureChanged(HWND window) override {
    if (g_ioLost) return;
    Top* t = window ? TopOf(window) : nullptr;
    if (t != nullptr && t->xid != 0) {
      XGrabPointer(m_d, t->xid, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                   GrabModeAsync, None, None, CurrentTime);
    } else {
      XUngrabPointer(m_d, CurrentTime);
    }
    XFlush(m_d);
  }

  std::string LostReason() override { return "the connection to the X display was lost"; }

  int NextChangeMs() override {
    if (m_caret.top == nullptr) return -1;
    const DWORD since = GetTickCount() - m_blinkStart;
    return static_cast<int>(kBlinkMs - since % kBlinkMs);
  }

  // ---- The clipboard: the X CLIPBOARD selection, text as UTF8_STRING and,
  // for the programs of this system, the CF_TEXT bytes as PLATFORM_CF_TEXT ----
  void ClipboardClaimed() override {
    if (g_ioLost) return;
    XSetSelectionOwner(m_d, m_clipboard, m_clipWindow, CurrentTime);
    m_ownsClipboard = XGetSelectionOwner(m_d, m_clipboard) == m_clipWindow;
    XFlush(m_d);
  }

  bool ClipboardIsForeign() override {
    if (g_ioLost || m_ownsClipboard) return false;
    const Window owner = XGetSelectionOwner(m_d, m_clipboard);
    return owner != None && owner != m_clipWindow;
  }

  bool FetchClipboardData(UINT format, std::string& bytes) override;
  std::vector<UINT> ForeignClipboardFormats() override;

  unsigned long WindowId(HWND window) {
    auto it = m_tops.find(window);
    return it == m_tops.end() ? 0 : it->second.xid;
  }

  std::vector<RECT> TakePuts(HWND window) {
    auto it = m_tops.find(window);
    if (it == m_tops.end()) return {};
    std::vector<RECT> puts;
    puts.swap(it->second.puts);
    return puts;
  }

 private:
  void Forget(Top& t) {
    if (t.ic != nullptr) XDestroyIC(t.ic);
    if (t.xid != 0) {
      m_byX.erase(t.xid);
      XDestroyWindow(m_d, t.xid);
    }
    t = Top();
  }

  // The top-level window holding `window`, when it is shown here.
  Top* TopOf(HWND window) {
    if (!IsWindow(window)) return nullptr;
    CWnd* w = CWnd::FromHandle(window);
    while (w->GetParent() != nullptr) w = w->GetParent();
    auto it = m_tops.find(w->GetSafeHwnd());
    return it == m_tops.end() ? nullptr : &it->second;
  }

  HWND HwndOf(Window xid) {
    auto it = m_byX.find(xid);
    return it != m_byX.end() && IsWindow(it->second) ? it->second : nullptr;
  }

  void Make(HWND hwnd, Top& t, uint64_t order);
  // Where the caret shows now and whether it is in its visible half of the
  // blink; what changed is put again.
  void UpdateCaret();
  // The X cursor of a cursor handle, made when first asked for (0: X's own).
  ::Cursor CursorOf(HCURSOR cursor);
  // A window's own scroll bars, drawn over its client area's right and
  // bottom edges on the display.
  struct Bar {
    HWND window;
    int bar;      // SB_VERT or SB_HORZ
    RECT strip;   // in the top-level window's client coordinates
    SCROLLINFO info;
    bool enabled;
    // The thumb's extent along the strip, from its start.
    int trackStart() const { return kBarArrow; }
    int trackLength() const;
    int thumbLength() const;
    int thumbStart() const;
    // The bar's position for a thumb whose start lies at `offset`.
    int PositionAt(int offset) const;
  };
  static constexpr int kBarArrow = 17;
  std::vector<Bar> BarsOf(HWND top);
  void DrawBars(HWND top, Surface& image);
  // A press of the first button on a bar: the bar's action, or a thumb
  // drag begun; false when the press is on no bar.
  bool PressBar(HWND top, POINT p);
  void Update(HWND hwnd, Top& t);
  // The virtual key of the Latin key at the place of `keycode`; 0 where
  // there is none.
  UINT LatinKeyAt(unsigned keycode);
  void Put(HWND hwnd, Top& t);
  void Handle(XEvent& e);
  void Key(HWND top, XKeyEvent& k, bool press);
  // The Caps, Num and Scroll Lock states of the server into the key state.
  void ReadLocks();
  void Button(HWND top, XButtonEvent& b, bool press);
  void Motion(HWND top, XMotionEvent& m);
  // Another program asks for the clipboard's text (or what it offers).
  void AnswerSelectionRequest(const XSelectionRequestEvent& r);
  // The clipboard owner's data converted to `target`, when it answers with
  // data of type `type`, in one property.
  bool ConvertClipboard(Atom target, Atom type, std::string& data);
  // The targets the clipboard's owner offers (none when it does not say).
  std::vector<Atom> ClipboardTargets();
  // The window a mouse message at (x, y) of the top-level window goes to,
  // with the point moved into its client coordinates.
  HWND MouseTarget(HWND top, POINT& p);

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
  // The last button press, for double clicks.
  struct Click {
    unsigned button = 0;
    Time time = 0;
    int x = 0, y = 0;
    HWND window = nullptr;
  } m_click;
  // The caret as shown: drawn over the put image, never into a window.
  static constexpr DWORD kBlinkMs = 530;
  struct CaretShown {
    HWND top = nullptr;  // the top-level window it shows in; null when hidden
    RECT rect{};         // in that window's client coordinates
    bool on = false;     // in the visible half of the blink
    bool grey = false;
    HWND owner = nullptr;
    POINT position{};
  } m_caret;
  DWORD m_blinkStart = 0;
  // The window where Alt went down with no other key or button since: its
  // release enters the menu bar.
  HWND m_altAlone = nullptr;
  std::bitset<256> m_keysDown;  // by virtual key, as the display told
  std::map<HCURSOR, ::Cursor> m_cursors;
  std::map<HWND, HCURSOR> m_cursorShown;
  // The bars as drawn last, per top-level window, to put again what changed.
  std::map<HWND, std::vector<Bar>> m_barsShown;
  // The bar actions of the user, done at the next Sync, outside the reading
  // of events: window, bar, code, thumb.
  struct BarAction {
    HWND window;
    int bar, code, thumb;
  };
  std::vector<BarAction> m_barActions;
  // A thumb being dragged.
  struct ThumbDrag {
    HWND top = nullptr;
    HWND window = nullptr;
    int bar = 0;
    int grab = 0;  // where along the thumb it was taken
  } m_drag;
};

int X11Display::Bar::trackLength() const {
  const int along = bar == SB_VERT ? strip.bottom - strip.top : strip.right - strip.left;
  return std::max(along - 2 * kBarArrow, 0);
}

int X11Display::Bar::thumbLength() const {
  const long range = static_cast<long>(info.nMax) - info.nMin + 1;
  if (range <= 0 || info.nPage == 0 || static_cast<long>(info.nPage) >= range) return trackLength();
  return std::min(trackLength(), std::max(8, static_cast<int>(static_cast<long long>(trackLength()) * info.nPage / range)));
}

int X11Display::Bar::thumbStart() const {
  const long span = static_cast<long>(info.nMax) - info.nMin + 1 - static_cast<long>(std::max<UINT>(info.nPage, 1)) + 1;
  const int room = trackLength() - thumbLength();
  if (span <= 1 || room <= 0) return trackStart();
  const long at = std::min<long>(std::max<long>(info.nPos - info.nMin, 0), span - 1);
  return trackStart() + static_cast<int>(static_cast<long long>(room) * at / (span - 1));
}

int X11Display::Bar::PositionAt(int offset) const {
  const long span = static_cast<long>(info.nMax) - info.nMin + 1 - static_cast<long>(std::max<UINT>(info.nPage, 1)) + 1;
  const int room = trackLength() - thumbLength();
  if (span <= 1 || room <= 0) return info.nMin;
  const int along = std::min(std::max(offset - trackStart(), 0), room);
  return info.nMin + static_cast<int>((static_cast<long long>(along) * (span - 1) + room / 2) / room);
}

void X11Display::Make(HWND hwnd, Top& t, uint64_t order) {
  CWnd* w = CWnd::FromHandle(hwnd);
  RECT r;
  w->GetWindowRect(&r);
  t.order = order;
  t.width = ClampSize(r.right - r.left);
  t.height = ClampSize(r.bottom - r.top);
  t.strip = platform_menu::BarMenuOf(hwnd) != nullptr ? platform_menu::kBarHeight : 0;
  // Pop-up menus and the open lists of combo boxes.
  t.menu = w->GetClassName() == platform_menu::kMenuClass || w->GetClassName() == PLATFORM_COMBO_LIST_CLASS;
  XSetWindowAttributes a{};
  a.colormap = XCreateColormap(m_d, RootWindow(m_d, m_screen), m_visual, AllocNone);
  a.border_pixel = 0;
  a.background_pixel = 0xFFFFFF;
  a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                 PointerMotionMask | StructureNotifyMask | FocusChangeMask;
  // A pop-up menu shows over everything, without the window manager.
  a.override_redirect = t.menu ? True : False;
  t.xid = XCreateWindow(m_d, RootWindow(m_d, m_screen), ClampPosition(r.left), ClampPosition(r.top - t.strip),
                        static_cast<unsigned>(t.width), static_cast<unsigned>(ClampSize(t.height + t.strip)), 0,
                        m_depth, InputOutput, m_visual,
                        CWColormap | CWBorderPixel | CWBackPixel | CWEventMask | CWOverrideRedirect, &a);
  m_byX[t.xid] = hwnd;
  XSetWMProtocols(m_d, t.xid, &m_deleteWindow, 1);
  // The size limits the window asks for.
  MINMAXINFO limits{};
  limits.ptMinTrackSize = POINT{1, 1};
  limits.ptMaxTrackSize = POINT{32767, 32767};
  w->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  XSizeHints* hints = XAllocSizeHints();
  // Static gravity: a window manager puts the window itself, not its frame,
  // where the program asks, so that a move (the menu bar's strip coming or
  // going) does not shift the window by the frame's title bar each time.
  hints->flags = PPosition | PMinSize | PMaxSize | PWinGravity;
  hints->win_gravity = StaticGravity;
  hints->x = ClampPosition(r.left);
  hints->y = ClampPosition(r.top - t.strip);
  hints->min_width = ClampSize(limits.ptMinTrackSize.x);
  hints->min_height = ClampSize(limits.ptMinTrackSize.y + t.strip);
  hints->max_width = ClampSize(limits.ptMaxTrackSize.x);
  hints->max_height = ClampSize(static_cast<long>(limits.ptMaxTrackSize.y) + t.strip);
  XSetWMNormalHints(m_d, t.xid, hints);
  XFree(hints);
  if (m_im != nullptr)
    t.ic = XCreateIC(m_im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, t.xid,
                     XNFocusWindow, t.xid, nullptr);
  // A modal dialog stands over its owner.
  if (CDialog* dialog = DYNAMIC_DOWNCAST(CDialog, w)) {
    if (CWnd* owner = dialog->GetParentWnd()) {
      while (owner->GetParent() != nullptr) owner = owner->GetParent();
      if (Top* o = TopOf(owner->GetSafeHwnd())) XSetTransientForHint(m_d, t.xid, o->xid);
    }
  }
  Add(t.exposed, RECT{0, 0, t.width, t.height + t.strip});
}

void X11Display::Update(HWND hwnd, Top& t) {
  CWnd* w = CWnd::FromHandle(hwnd);
  const std::string title = PlatformCodePageToUtf8(w->GetWindowText(), 936);
  if (title != t.title || t.title.empty()) {
    t.title = title;
    XChangeProperty(m_d, t.xid, m_netName, m_utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    // The legacy name as window managers read it: Latin-1 text as STRING,
    // any other (Chinese, Mongolian) as COMPOUND_TEXT.
    XTextProperty text{};
    char* list = const_cast<char*>(title.c_str());
    if (Xutf8TextListToTextProperty(m_d, &list, 1, XStdICCTextStyle, &text) >= Success) {
      XSetWMName(m_d, t.xid, &text);
      XFree(text.value);
    }
  }
  RECT r;
  w->GetWindowRect(&r);
  const int width = ClampSize(r.right - r.left), height = ClampSize(r.bottom - r.top);
  // A menu bar that came or went: the X window grows or shrinks at its top,
  // so the client area stays where it is.
  const int strip = platform_menu::BarMenuOf(hwnd) != nullptr ? platform_menu::kBarHeight : 0;
  if (strip != t.strip) {
    t.strip = strip;
    t.width = width;
    t.height = height;
    t.barKey.clear();
    XMoveResizeWindow(m_d, t.xid, ClampPosition(r.left), ClampPosition(r.top - strip), static_cast<unsigned>(width),
                      static_cast<unsigned>(ClampSize(height + strip)));
    Add(t.exposed, RECT{0, 0, width, height + strip});
  } else if (width != t.width || height != t.height) {
    t.width = width;
    t.height = height;
    XResizeWindow(m_d, t.xid, static_cast<unsigned>(width), static_cast<unsigned>(ClampSize(height + strip)));
  }
  const bool visible = w->IsWindowVisible() != FALSE;
  if (visible != t.mapped) {
    t.mapped = visible;
    if (visible) {
      XMapRaised(m_d, t.xid);
    } else {
      XUnmapWindow(m_d, t.xid);
    }
  }
}

void X11Display::Put(HWND hwnd, Top& t) {
  Surface image;
  RectList dirty;
  {
    GdiState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!ComposeWindow(s, hwnd, image, &dirty)) return;
  }
  // Into the X window's coordinates, below the menu bar.
  if (t.strip > 0) {
    RectList below;
    for (const RECT& r : dirty) Add(below, UnderBar(r, t.strip));
    dirty.swap(below);
    HMENU bar = platform_menu::BarMenuOf(hwnd);
    const std::string key = bar ? platform_menu::BarKey(hwnd, bar, image.width) : std::string();
    if (key != t.barKey) {
      t.barKey = key;
      t.barPixels = bar ? platform_menu::DrawBar(hwnd, bar, image.width) : std::vector<uint32_t>();
      Add(dirty, RECT{0, 0, image.width, t.strip});
    }
  }
  for (const RECT& r : t.exposed) Add(dirty, r);
  t.exposed.clear();
  dirty = Intersect(dirty, RECT{0, 0, image.width, image.height + t.strip});
  if (dirty.empty() || !t.mapped) return;
  DrawBars(hwnd, image);
  if (m_caret.on && m_caret.top == hwnd) {
    // The caret inverts what lies under it (a grey one, half as much).
    const uint32_t flip = m_caret.grey ? 0x808080u : 0xFFFFFFu;
    const RECT c = m_caret.rect;
    for (int y = std::max<int>(c.top, 0); y < std::min<int>(c.bottom, image.height); ++y)
      for (int x = std::max<int>(c.left, 0); x < std::min<int>(c.right, image.width); ++x)
        image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] ^= flip;
  }
  if (t.strip > 0) {
    // The menu bar's strip over the client area's pixels.
    Surface whole;
    whole.Reset(image.width, image.height + t.strip, 0xF0F0F0u);
    const size_t stripPixels = static_cast<size_t>(image.width) * static_cast<size_t>(t.strip);
    if (t.barPixels.size() == stripPixels) std::copy(t.barPixels.begin(), t.barPixels.end(), whole.pixels.begin());
    std::copy(image.pixels.begin(), image.pixels.end(), whole.pixels.begin() + static_cast<std::ptrdiff_t>(stripPixels));
    image = std::move(whole);
  }
  // The pixels are 0x00RRGGBB already; an unpainted one shows magenta.
  for (uint32_t& p : image.pixels) p &= 0xFFFFFFu;
  XImage* x = XCreateImage(m_d, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0,
                           reinterpret_cast<char*>(image.pixels.data()), static_cast<unsigned>(image.width),
                           static_cast<unsigned>(image.height), 32, image.width * 4);
  if (x == nullptr) return;
  GC gc = DefaultGC(m_d, m_screen);
  for (const RECT& r : dirty) {
    XPutImage(m_d, t.xid, gc, x, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.right - r.left),
              static_cast<unsigned>(r.bottom - r.top));
    t.puts.push_back(r);
  }
  x->data = nullptr;  // the surface's, not X's to free
  XDestroyImage(x);
}

void X11Display::Sync() {
  if (g_ioLost) return;
  // The top-level windows alive now, in the order they were made.
  std::vector<std::pair<uint64_t, HWND>> live;
  {
    GdiState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    for (auto& w : s.windows)
      if (CWnd::FromHandle(w.first)->GetParent() == nullptr) live.emplace_back(w.second.order, w.first);
  }
  std::sort(live.begin(), live.end());
  // The user's bar actions reach their windows now, outside event reading.
  std::vector<BarAction> actions;
  actions.swap(m_barActions);
  for (const BarAction& a : actions)
    if (IsWindow(a.window)) PlatformScrollBarAction(a.window, a.bar, a.code, a.thumb);
  UpdateCaret();
  for (auto it = m_tops.begin(); it != m_tops.end();) {
    auto found = std::find_if(live.begin(), live.end(), [&](const std::pair<uint64_t, HWND>& l) {
      return l.second == it->first && l.first == it->second.order;
    });
    if (found == live.end()) {
      Forget(it->second);
      it = m_tops.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& l : live) {
    Top& t = m_tops[l.second];
    if (t.xid == 0) Make(l.second, t, l.first);
    if (!IsWindow(l.second)) continue;  // WM_GETMINMAXINFO may have destroyed it
    Update(l.second, t);
    // Bars that appeared, went or changed are put again.
    {
      std::vector<Bar> bars = BarsOf(l.second);
      std::vector<Bar>& before = m_barsShown[l.second];
      auto same = [](const Bar& a, const Bar& b) {
        return a.window == b.window && a.bar == b.bar && a.strip.left == b.strip.left && a.strip.top == b.strip.top &&
               a.strip.right == b.strip.right && a.strip.bottom == b.strip.bottom && a.info.nMin == b.info.nMin &&
               a.info.nMax == b.info.nMax && a.info.nPage == b.info.nPage && a.info.nPos == b.info.nPos &&
               a.info.nTrackPos == b.info.nTrackPos && a.enabled == b.enabled;
      };
      const bool changed = bars.size() != before.size() || !std::equal(bars.begin(), bars.end(), before.begin(), same);
      if (changed) {
        for (const Bar& b : before) Add(t.exposed, UnderBar(b.strip, t.strip));
        for (const Bar& b : bars) Add(t.exposed, UnderBar(b.strip, t.strip));
        before = bars;
      }
    }
    Put(l.second, t);
    // The cursor the program set last shows over its windows.
    const HCURSOR cursor = GetCursor();
    auto shown = m_cursorShown.find(l.second);
    if (shown == m_cursorShown.end() || shown->second != cursor) {
      m_cursorShown[l.second] = cursor;
      XDefineCursor(m_d, t.xid, CursorOf(cursor));
    }
  }
  for (auto it = m_cursorShown.begin(); it != m_cursorShown.end();)
    it = m_tops.count(it->first) ? std::next(it) : m_cursorShown.erase(it);
  for (auto it = m_barsShown.begin(); it != m_barsShown.end();)
    it = m_tops.count(it->first) ? std::next(it) : m_barsShown.erase(it);
  XFlush(m_d);
}

void X11Display::UpdateCaret() {
  PlatformCaret c{};
  const bool visible = PlatformGetCaret(&c) && c.visible && IsWindow(c.owner) &&
                       CWnd::FromHandle(c.owner)->IsWindowVisible();
  CaretShown now;
  if (visible) {
    CWnd* owner = CWnd::FromHandle(c.owner);
    CWnd* top = owner;
    while (top->GetParent() != nullptr) top = top->GetParent();
    if (m_tops.count(top->GetSafeHwnd())) {
      POINT p = c.position;
      owner->ClientToScreen(&p);
      top->ScreenToClient(&p);
      now.top = top->GetSafeHwnd();
      now.rect = RECT{p.x, p.y, p.x + c.width, p.y + c.height};
      now.grey = c.grey != FALSE;
      now.owner = c.owner;
      now.position = c.position;
    }
  }
  const DWORD tick = GetTickCount();
  // A caret that moved or appeared shows at once and blinks from there.
  if (now.top != nullptr && (now.owner != m_caret.owner || now.position.x != m_caret.position.x ||
                             now.position.y != m_caret.position.y || m_caret.top == nullptr))
    m_blinkStart = tick;
  now.on = now.top != nullptr && ((tick - m_blinkStart) / kBlinkMs) % 2 == 0;
  const bool same = now.top == m_caret.top && now.on == m_caret.on && now.rect.left == m_caret.rect.left && now.rect.top == m_caret.rect.top &&
                    now.rect.right == m_caret.rect.right && now.rect.bottom == m_caret.rect.bottom;
  if (!same) {
    if (m_caret.top != nullptr && m_tops.count(m_caret.top)) {
      Top& was = m_tops[m_caret.top];
      Add(was.exposed, UnderBar(m_caret.rect, was.strip));
    }
    if (now.top != nullptr) {
      Top& is = m_tops[now.top];
      Add(is.exposed, UnderBar(now.rect, is.strip));
    }
  }
  m_caret = now;
}

std::vector<X11Display::Bar> X11Display::BarsOf(HWND top) {
  std::vector<Bar> bars;
  std::function<void(CWnd*)> walk = [&](CWnd* w) {
    if (!w->IsWindowVisible()) return;
    const HWND h = w->GetSafeHwnd();
    const bool vert = PlatformIsScrollBarShown(h, SB_VERT) != FALSE;
    const bool horz = PlatformIsScrollBarShown(h, SB_HORZ) != FALSE;
    if (vert || horz) {
      RECT c;
      w->GetClientRect(&c);
      POINT o{0, 0};
      w->ClientToScreen(&o);
      CWnd::FromHandle(top)->ScreenToClient(&o);
      for (int bar : {SB_VERT, SB_HORZ}) {
        if (!(bar == SB_VERT ? vert : horz)) continue;
        Bar b{};
        b.window = h;
        b.bar = bar;
        b.strip = bar == SB_VERT ? RECT{c.right - kBarArrow, 0, c.right, c.bottom - (horz ? kBarArrow : 0)}
                                 : RECT{0, c.bottom - kBarArrow, c.right - (vert ? kBarArrow : 0), c.bottom};
        OffsetRect(&b.strip, o.x, o.y);
        b.info.cbSize = sizeof b.info;
        b.info.fMask = SIF_ALL;
        if (!GetScrollInfo(h, bar, &b.info)) b.info = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        b.enabled = PlatformIsScrollBarEnabled(h, bar) != FALSE;
        bars.push_back(b);
      }
    }
    for (CWnd* child : w->GetChildren()) walk(child);
  };
  walk(CWnd::FromHandle(top));
  return bars;
}

void X11Display::DrawBars(HWND top, Surface& image) {
  auto fill = [&](RECT r, uint32_t rgb) {
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, image.height); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, image.width); ++x)
        image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] = rgb;
  };
  for (const Bar& b : BarsOf(top)) {
    const bool vert = b.bar == SB_VERT;
    const RECT& s = b.strip;
    fill(s, 0xF0F0F0);
    const uint32_t ink = b.enabled ? 0x606060 : 0xB0B0B0;
    // The two arrows: small triangles in boxes at the ends.
    for (int end = 0; end < 2; ++end) {
      RECT box = vert ? RECT{s.left, end ? s.bottom - kBarArrow : s.top, s.right, end ? s.bottom : s.top + kBarArrow}
                      : RECT{end ? s.right - kBarArrow : s.left, s.top, end ? s.right : s.left + kBarArrow, s.bottom};
      fill(box, 0xE6E6E6);
      const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
      for (int k = 0; k < 4; ++k) {
        const int d = end ? 3 - k : k;  // the point toward the bar's end
        if (vert)
          fill(RECT{cx - d, cy - 2 + k, cx + d + 1, cy - 1 + k}, ink);
        else
          fill(RECT{cx - 2 + k, cy - d, cx - 1 + k, cy + d + 1}, ink);
      }
    }
    if (!b.enabled || b.trackLength() <= 0) continue;
    const int from = b.thumbStart(), length = b.thumbLength();
    const RECT thumb = vert ? RECT{s.left + 2, s.top + from, s.right - 2, s.top + from + length}
                            : RECT{s.left + from, s.top + 2, s.left + from + length, s.bottom - 2};
    fill(thumb, 0xA8A8A8);
  }
}

bool X11Display::PressBar(HWND top, POINT p) {
  for (const Bar& b : BarsOf(top)) {
    const RECT& s = b.strip;
    if (p.x < s.left || p.x >= s.right || p.y < s.top || p.y >= s.bottom) continue;
    if (!b.enabled) return true;
    const int at = b.bar == SB_VERT ? p.y - s.top : p.x - s.left;
    const int along = b.bar == SB_VERT ? s.bottom - s.top : s.right - s.left;
    const int from = b.thumbStart(), to = from + b.thumbLength();
    int code;
    if (at < kBarArrow) {
      code = SB_LINEUP;
    } else if (at >= along - kBarArrow) {
      code = SB_LINEDOWN;
    } else if (at < from) {
      code = SB_PAGEUP;
    } else if (at >= to) {
      code = SB_PAGEDOWN;
    } else {
      m_drag = ThumbDrag{top, b.window, b.bar, at - from};
      return true;
    }
    m_barActions.push_back(BarAction{b.window, b.bar, code, 0});
    return true;
  }
  return false;
}

::Cursor X11Display::CursorOf(HCURSOR cursor) {
  auto found = m_cursors.find(cursor);
  if (found != m_cursors.end()) return found->second;
  ::Cursor x = 0;
  PlatformCursorInfo info;
  if (cursor != nullptr && PlatformGetCursorInfo(cursor, &info)) {
    if (info.module == nullptr) {
      x = XCreateFontCursor(m_d, info.id == 32513 ? XC_xterm : XC_left_ptr);
    } else if (info.width > 0 && info.height > 0 && !info.andMask.empty()) {
      // The picture: the AND mask keeps the screen where it is 1 (and the
      // XOR mask 0); elsewhere the XOR mask gives white, else black.
      const int w = info.width, h = info.height;
      const size_t row = static_cast<size_t>((w + 15) / 16) * 2;
      const size_t xrow = static_cast<size_t>((w + 7) / 8);
      std::vector<char> source(xrow * static_cast<size_t>(h)), mask(xrow * static_cast<size_t>(h));
      auto bit = [&](const std::vector<BYTE>& m, int x, int y) {
        const size_t at = static_cast<size_t>(y) * row + static_cast<size_t>(x / 8);
        return at < m.size() && ((m[at] >> (7 - x % 8)) & 1) != 0;
      };
      for (int y = 0; y < h; ++y)
        for (int x1 = 0; x1 < w; ++x1) {
          const bool a = bit(info.andMask, x1, y), o = bit(info.xorMask, x1, y);
          const size_t at = static_cast<size_t>(y) * xrow + static_cast<size_t>(x1 / 8);
          const char b = static_cast<char>(1 << (x1 % 8));  // X bitmaps start at the low bit
          if (!(a && !o)) mask[at] = static_cast<char>(mask[at] | b);
          if (!o || a) source[at] = static_cast<char>(source[at] | b);
        }
      const Window root = RootWindow(m_d, m_screen);
      Pixmap sp = XCreateBitmapFromData(m_d, root, source.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
      Pixmap mp = XCreateBitmapFromData(m_d, root, mask.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
      XColor black{}, white{};
      white.red = white.green = white.blue = 0xFFFF;
      black.flags = white.flags = DoRed | DoGreen | DoBlue;
      x = XCreatePixmapCursor(m_d, sp, mp, &black, &white, static_cast<unsigned>(std::min(std::max<int>(info.hotSpot.x, 0), w - 1)),
                              static_cast<unsigned>(std::min(std::max<int>(info.hotSpot.y, 0), h - 1)));
      XFreePixmap(m_d, sp);
      XFreePixmap(m_d, mp);
    }
  }
  m_cursors[cursor] = x;
  return x;
}

HWND X11Display::MouseTarget(HWND top, POINT& p) {
  if (HWND capture = GetCapture()) {
    // Into the capturing window's coordinates, by way of the screen.
    ClientToScreen(top, &p);
    ScreenToClient(capture, &p);
    return capture;
  }
  return platform_wnd::DeepestChildAt(CWnd::FromHandle(top), p)->GetSafeHwnd();
}

UINT MouseFlags(unsigned state) {
  UINT flags = 0;
  if (state & Button1Mask) flags |= MK_LBUTTON;
  if (state & Button2Mask) flags |= MK_MBUTTON;
  if (state & Button3Mask) flags |= MK_RBUTTON;
  if (state & ShiftMask) flags |= MK_SHIFT;
  if (state & ControlMask) flags |= MK_CONTROL;
  return flags;
}

// The keyboard's messages go to the focus when it lies in the top-level
// window, else to the top-level window itself.
HWND KeyTarget(HWND top) { return platform_loop::TypedTarget(top); }

UINT X11Display::LatinKeyAt(unsigned keycode) {
  if (m_keyNames == nullptr && (m_keyNames = XkbGetMap(m_d, 0, XkbUseCoreKbd)) != nullptr)
    XkbGetNames(m_d, XkbKeyNamesMask, m_keyNames);
  if (m_keyNames == nullptr || m_keyNames->names == nullptr || m_keyNames->names->keys == nullptr ||
      keycode < m_keyNames->min_key_code || keycode > m_keyNames->max_key_code)
    return 0;
  char name[XkbKeyNameLength + 1] = {};
  std::memcpy(name, m_keyNames->names->keys[keycode].name, XkbKeyNameLength);
  return platform_x11::VirtualKeyOfPlace(name);
}

void X11Display::Key(HWND top, XKeyEvent& k, bool press) {
  Top* t = TopOf(top);
  // With Ctrl or Alt held a key means what it means in the first keyboard
  // group, whatever layout is chosen, so that shortcuts stay Latin; typing
  // alone keeps the chosen layout's letters.
  // (The group sits in bits 13 and 14 of the state, as XkbBuildCoreState
  // puts it.)
  if ((k.state & (ControlMask | Mod1Mask)) != 0) k.state &= ~static_cast<unsigned>(XkbBuildCoreState(0, 3));
  KeySym keysym = NoSymbol;
  std::string text;
  if (press) {
    char buffer[64];
    Status status = XLookupNone;
    int n;
    if (t != nullptr && t->ic != nullptr) {
      n = Xutf8LookupString(t->ic, &k, buffer, sizeof buffer - 1, &keysym, &status);
      if (status == XBufferOverflow) {
        std::string big(static_cast<size_t>(n), '\0');
        n = Xutf8LookupString(t->ic, &k, &big[0], n, &keysym, &status);
        text = big.substr(0, static_cast<size_t>(std::max(n, 0)));
      } else if (status == XLookupChars || status == XLookupBoth) {
        text.assign(buffer, static_cast<size_t>(std::max(n, 0)));
      }
    } else {
      n = XLookupString(&k, buffer, sizeof buffer - 1, &keysym, nullptr);
      text.assign(buffer, static_cast<size_t>(std::max(n, 0)));
    }
  } else {
    keysym = XLookupKeysym(&k, 0);
  }
  const HWND target = KeyTarget(top);
  // An input method's commit comes without a key.
  if (k.keycode == 0) {
    if (!text.empty()) platform_loop::PostCommit(target, text);
    return;
  }
  // Delete gives no character, as on the system the program was written for.
  text.erase(std::remove(text.begin(), text.end(), '\x7f'), text.end());
  UINT vk = platform_x11::VirtualKeyOf(keysym);
  if (vk == 0) vk = platform_x11::VirtualKeyOf(XLookupKeysym(&k, 0));
  // A layout without a Latin group (Mongolian alone): with Ctrl or Alt the
  // key is the Latin key at its place, with the character that gives.
  if (vk == 0 && (k.state & (ControlMask | Mod1Mask)) != 0 && (vk = LatinKeyAt(k.keycode)) != 0) {
    const bool letter = vk >= 'A' && vk <= 'Z';
    if (!press) {
      text.clear();
    } else if (k.state & ControlMask) {
      text = letter ? std::string(1, static_cast<char>(vk - 'A' + 1)) : std::string();
    } else {
      text = std::string(1, static_cast<char>(letter ? vk - 'A' + 'a' : vk));
    }
  }
  if (vk == 0) {
    if (press && !text.empty()) platform_loop::PostCommit(target, text);
    return;
  }
  // The display's own record of the keys down: the program's key state
  // follows the messages as it takes them.
  const bool wasDown = m_keysDown.test(vk & 0xFF);
  m_keysDown.set(vk & 0xFF, press);
  int toggled = -1;
  if (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL) {
    ReadLocks();
    toggled = GetKeyState(static_cast<int>(vk)) & 1;
  }
  // Alt (and not Ctrl) makes the system key messages; Alt itself is one.
  const bool alt = (k.state & Mod1Mask) != 0 || vk == VK_MENU;
  const bool system = alt && (k.state & ControlMask) == 0;
  // The menu bar of a frame: F10 or Alt alone enters it, Alt with an
  // item's mnemonic opens that item's pop-up; those keys go no further.
  HMENU bar = platform_menu::BarMenuOf(top);
  if (bar != nullptr && !CWnd::FromHandle(top)->IsWindowEnabled()) bar = nullptr;
  const bool altAlone = m_altAlone == top;
  if (press) m_altAlone = vk == VK_MENU ? (wasDown ? m_altAlone : top) : nullptr;
  if (bar != nullptr && press) {
    if (vk == VK_F1 + 9 && (k.state & (ShiftMask | ControlMask | Mod1Mask)) == 0) {
      PostMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
      return;
    }
    if (system && vk != VK_MENU && platform_menu::BarItemOfKey(bar, vk) >= 0) {
      PostMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(vk));
      return;
    }
  }
  const bool enterBar = bar != nullptr && !press && vk == VK_MENU && altAlone;
  if (!press && vk == VK_MENU) m_altAlone = nullptr;
  const UINT message = system ? (press ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (press ? WM_KEYDOWN : WM_KEYUP);
  LPARAM lParam = 1 | (static_cast<LPARAM>((k.keycode - 8) & 0xFF) << 16);
  if (alt) lParam |= 1L << 29;
  if (!press || wasDown) lParam |= 1L << 30;  // held already: auto-repeat
  if (!press) lParam |= static_cast<LPARAM>(1u << 31);
  MSG msg{target, message, vk, lParam, static_cast<DWORD>(k.time), POINT{k.x_root, k.y_root}, 0};
  platform_loop::PostInput(msg, press ? text : std::string(), toggled);
  if (enterBar) PostMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
}

void X11Display::Button(HWND top, XButtonEvent& b, bool press) {
  PlatformSetKeyState(VK_SHIFT, (b.state & ShiftMask) ? TRUE : FALSE);
  PlatformSetKeyState(VK_CONTROL, (b.state & ControlMask) ? TRUE : FALSE);
  // The wheel: a turn of a notch up or down (buttons 4 and 5), or left or
  // right (6 and 7), to the focus (to the window holding the mouse, while
  // one does), at the screen point.
  if (b.button >= 4 && b.button <= 7) {
    if (!press) return;
    const int delta = b.button == 4 || b.button == 7 ? WHEEL_DELTA : -WHEEL_DELTA;
    const UINT message = b.button <= 5 ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL;
    const WPARAM w = static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(MouseFlags(b.state), delta)));
    const HWND capture = GetCapture();
    MSG msg{capture != nullptr ? capture : KeyTarget(top), message, w, MAKELONG(b.x_root, b.y_root), static_cast<DWORD>(b.time),
            POINT{b.x_root, b.y_root}, 0};
    platform_loop::PostInput(msg);
    return;
  }
  if (b.button < 1 || b.button > 3) return;
  m_altAlone = nullptr;
  // A press on a frame's menu bar opens the item's pop-up; the bar takes no
  // other buttons.  Below it the client area starts.
  Top* t = TopOf(top);
  const int strip = t != nullptr ? t->strip : 0;
  if (strip > 0 && GetCapture() == nullptr && b.y < strip) {
    HMENU bar = platform_menu::BarMenuOf(top);
    if (press && b.button == 1 && bar != nullptr && CWnd::FromHandle(top)->IsWindowEnabled()) {
      const std::vector<RECT> items = platform_menu::BarItems(bar, t->width);
      for (size_t i = 0; i < items.size(); ++i) {
        const RECT& r = items[i];
        if (b.x >= r.left && b.x < r.right && b.y >= r.top && b.y < r.bottom)
          PostMessageA(top, WM_SYSCOMMAND, SC_MOUSEMENU, static_cast<LPARAM>(i));
      }
    }
    return;
  }
  b.y -= strip;
  // A window's own bars take the first button's presses on them, and the
  // release that ends a thumb drag; a pop-up's also while another window
  // holds the mouse (a combo box over its open list).
  if (b.button == 1 && (GetCapture() == nullptr || (t != nullptr && t->menu))) {
    if (press && PressBar(top, POINT{b.x, b.y})) return;
    if (!press && m_drag.window != nullptr) {
      for (const Bar& bar : BarsOf(m_drag.top))
        if (bar.window == m_drag.window && bar.bar == m_drag.bar) {
          const int at = (bar.bar == SB_VERT ? b.y - bar.strip.top : b.x - bar.strip.left) - m_drag.grab;
          m_barActions.push_back(BarAction{bar.window, bar.bar, SB_THUMBPOSITION, bar.PositionAt(at)});
        }
      m_drag = ThumbDrag();
      return;
    }
  }
  static const UINT kDown[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
  static const UINT kUp[] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
  static const UINT kDouble[] = {WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_RBUTTONDBLCLK};
  static const UINT kMask[] = {MK_LBUTTON, MK_MBUTTON, MK_RBUTTON};
  static const int kVk[] = {VK_LBUTTON, 0x04, 0x02};
  const size_t i = b.button - 1;
  // The flags after the event: the button itself is down on a press, up after.
  UINT flags = MouseFlags(b.state);
  flags = press ? (flags | kMask[i]) : (flags & ~kMask[i]);
  PlatformSetKeyState(kVk[i], press ? TRUE : FALSE);
  POINT p{b.x, b.y};
  const HWND target = MouseTarget(top, p);
  UINT message = press ? kDown[i] : kUp[i];
  if (press) {
    // A second press of the button within 500 ms and 4 pixels of the first.
    const bool twice = m_click.button == b.button && m_click.window == top && b.time - m_click.time <= 500 &&
                       std::abs(b.x - m_click.x) <= 4 && std::abs(b.y - m_click.y) <= 4;
    if (twice) {
      message = kDouble[i];
      m_click = Click();
    } else {
      m_click = Click{b.button, b.time, b.x, b.y, top};
    }
  }
  MSG msg{target, message, flags, MAKELONG(p.x, p.y), static_cast<DWORD>(b.time), POINT{b.x_root, b.y_root}, 0};
  platform_loop::PostInput(msg);
}

void X11Display::Motion(HWND top, XMotionEvent& m) {
  Top* t = TopOf(top);
  const int strip = t != nullptr ? t->strip : 0;
  m.y -= strip;
  if (m_drag.window != nullptr) {
    // A thumb drag follows the pointer along its bar.
    for (const Bar& bar : BarsOf(m_drag.top))
      if (bar.window == m_drag.window && bar.bar == m_drag.bar) {
        const int at = (bar.bar == SB_VERT ? m.y - bar.strip.top : m.x - bar.strip.left) - m_drag.grab;
        m_barActions.push_back(BarAction{bar.window, bar.bar, SB_THUMBTRACK, bar.PositionAt(at)});
      }
    return;
  }
  if (strip > 0 && m.y < 0 && GetCapture() == nullptr) return;  // over the menu bar
  POINT p{m.x, m.y};
  const HWND target = MouseTarget(top, p);
  // The window under the pointer chooses the cursor first (not while a
  // window holds the capture).
  if (GetCapture() == nullptr) {
    MSG set{target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELONG(HTCLIENT, WM_MOUSEMOVE),
            static_cast<DWORD>(m.time), POINT{m.x_root, m.y_root}, 0};
    platform_loop::PostInput(set);
  }
  MSG msg{target, WM_MOUSEMOVE, MouseFlags(m.state), MAKELONG(p.x, p.y), static_cast<DWORD>(m.time),
          POINT{m.x_root, m.y_root}, 0};
  platform_loop::PostInput(msg);
}

bool X11Display::ConvertClipboard(Atom target, Atom type, std::string& bytes) {
  if (g_ioLost) return false;
  XDeleteProperty(m_d, m_clipWindow, m_fetched);
  XConvertSelection(m_d, m_clipboard, target, m_fetched, m_clipWindow, CurrentTime);
  XFlush(m_d);
  // The owner answers with SelectionNotify; other events stay queued for
  // the loop.  A program that does not answer within a second gives none.
  XEvent e;
  bool answered = false;
  for (int waited = 0; waited < 1000 && !g_ioLost; waited += 20) {
    if (XCheckTypedWindowEvent(m_d, m_clipWindow, SelectionNotify, &e)) {
      answered = true;
      break;
    }
    pollfd p{ConnectionNumber(m_d), POLLIN, 0};
    poll(&p, 1, 20);
  }
  if (!answered || e.xselection.property == None) return false;
  Atom gotType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(m_d, m_clipWindow, m_fetched, 0, LONG_MAX / 4, True, AnyPropertyType,
                                     &gotType, &format, &count, &after, &data);
  bool ok = false;
  // Only whole data of one property is taken (no incremental transfers of
  // large texts).  Items of 32 bits come as longs.
  if (got == Success && data != nullptr && gotType == type && after == 0 && (format == 8 || format == 32)) {
    const size_t item = format == 8 ? 1 : sizeof(long);
    bytes.assign(reinterpret_cast<const char*>(data), count * item);
    ok = true;
  }
  if (data != nullptr) XFree(data);
  return ok;
}

std::vector<Atom> X11Display::ClipboardTargets() {
  std::string data;
  std::vector<Atom> targets;
  if (!ConvertClipboard(m_targets, XA_ATOM, data)) return targets;
  for (size_t at = 0; at + sizeof(long) <= data.size(); at += sizeof(long)) {
    long atom = 0;
    std::memcpy(&atom, data.data() + at, sizeof atom);
    targets.push_back(static_cast<Atom>(atom));
  }
  return targets;
}

std::vector<UINT> X11Display::ForeignClipboardFormats() {
  const std::vector<Atom> targets = ClipboardTargets();
  if (std::find(targets.begin(), targets.end(), m_ownText) != targets.end()) return {CF_TEXT, CF_UNICODETEXT};
  return {CF_UNICODETEXT, CF_TEXT};
}

bool X11Display::FetchClipboardData(UINT format, std::string& bytes) {
  if (format == CF_TEXT) {
    // A program of this system gives its bytes as they stand.
    const std::vector<Atom> targets = ClipboardTargets();
    if (std::find(targets.begin(), targets.end(), m_ownText) != targets.end())
      return ConvertClipboard(m_ownText, m_ownText, bytes);
  }
  std::string utf8;
  if (!ConvertClipboard(m_utf8, m_utf8, utf8)) return false;
  if (format == CF_TEXT) {
    bytes = PlatformUtf8ToCodePage(utf8, 936);
    return true;
  }
  if (format != CF_UNICODETEXT) return false;
  bytes.clear();
  if (utf8.empty()) return true;
  if (utf8.size() > static_cast<size_t>(INT_MAX)) return false;
  const int n = static_cast<int>(utf8.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, nullptr, 0);
  if (units <= 0) return false;
  std::vector<WCHAR> wide(static_cast<size_t>(units));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, wide.data(), units);
  bytes.assign(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(WCHAR));
  return true;
}

namespace {

// The UTF-8 form of UTF-16 units.
std::string utf8OfUnits(const std::u16string& units) {
  if (units.empty() || units.size() > static_cast<size_t>(INT_MAX)) return std::string();
  const LPCWSTR wide = reinterpret_cast<LPCWSTR>(units.data());
  const int n = static_cast<int>(units.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, n, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, n, &utf8[0], bytes, nullptr, nullptr);
  return utf8;
}

}  // namespace

void X11Display::AnswerSelectionRequest(const XSelectionRequestEvent& r) {
  XSelectionEvent n{};
  n.type = SelectionNotify;
  n.display = r.display;
  n.requestor = r.requestor;
  n.selection = r.selection;
  n.target = r.target;
  n.time = r.time;
  n.property = None;  // refused unless answered below
  const Atom property = r.property != None ? r.property : r.target;
  const bool bytes = IsClipboardFormatAvailable(CF_TEXT) != FALSE;
  const bool units = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
  auto give = [&](Atom type, const std::string& data) {
    XChangeProperty(m_d, r.requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    n.property = property;
  };
  if (r.selection == m_clipboard && m_ownsClipboard && (bytes || units)) {
    if (r.target == m_targets) {
      std::vector<Atom> offered = {m_targets, m_utf8};
      if (bytes) offered.push_back(m_ownText);
      XChangeProperty(m_d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
      n.property = property;
    } else if (r.target == m_utf8) {
      // The Unicode text when there is one, else the bytes up to their
      // first 0 through code page 936.
      give(m_utf8,
           units ? utf8OfUnits(PlatformClipboardUnicode()) : PlatformCodePageToUtf8(PlatformClipboardText(), 936));
    } else if (r.target == m_ownText && bytes) {
      give(m_ownText, PlatformClipboardText());
    }
  }
  XSendEvent(m_d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&n));
  XFlush(m_d);
}

void X11Display::ReadLocks() {
  // The server's lock indicators; without them, the Caps Lock modifier.
  static const int kKeys[] = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};
  for (size_t i = 0; i < sizeof kKeys / sizeof kKeys[0]; ++i) {
    Bool on = False;
    if (XkbGetNamedIndicator(m_d, m_lockIndicators[i], nullptr, &on, nullptr, nullptr)) {
      PlatformSetKeyToggled(kKeys[i], on ? TRUE : FALSE);
    } else if (kKeys[i] == VK_CAPITAL) {
      XkbStateRec state{};
      if (XkbGetState(m_d, XkbUseCoreKbd, &state) == Success)
        PlatformSetKeyToggled(VK_CAPITAL, (state.locked_mods & LockMask) ? TRUE : FALSE);
    }
  }
}

void X11Display::Handle(XEvent& e) {
  if (e.type == MappingNotify) {
    // The keyboard's mapping changed (another layout): key lookups use the
    // new one from now on.
    XRefreshKeyboardMapping(&e.xmapping);
    if (m_keyNames != nullptr) XkbFreeKeyboard(m_keyNames, 0, True);
    m_keyNames = nullptr;
    return;
  }
  if (e.xany.window == m_clipWindow) {
    if (e.type == SelectionRequest) AnswerSelectionRequest(e.xselectionrequest);
    if (e.type == SelectionClear && e.xselectionclear.selection == m_clipboard) m_ownsClipboard = false;
    return;
  }
  // Events for a window destroyed meanwhile are passed over.
  const HWND top = HwndOf(e.xany.window);
  if (top == nullptr) return;
  Top* t = TopOf(top);
  if (t == nullptr) return;
  switch (e.type) {
    case Expose:
      Add(t->exposed, RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                           e.xexpose.y + e.xexpose.height});
      break;
    case ConfigureNotify: {
      const int width = ClampSize(e.xconfigure.width), height = ClampSize(e.xconfigure.height - t->strip);
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(m_d, t->xid, RootWindow(m_d, m_screen), 0, 0, &x, &y, &child);
      y += t->strip;  // the client area starts below the menu bar
      t->width = width;
      t->height = height;
      CWnd* w = CWnd::FromHandle(top);
      RECT r;
      w->GetWindowRect(&r);
      if (r.left != x || r.top != y || r.right - r.left != width || r.bottom - r.top != height)
        w->MoveWindow(x, y, width, height);  // WM_SIZE when the size changed
      break;
    }
    case ClientMessage:
      if (e.xclient.message_type == m_protocols && static_cast<Atom>(e.xclient.data.l[0]) == m_deleteWindow)
        PostMessageA(top, WM_CLOSE, 0, 0);
      break;
    case KeyPress:
    case KeyRelease:
      Key(top, e.xkey, e.type == KeyPress);
      break;
    case ButtonPress:
    case ButtonRelease:
      Button(top, e.xbutton, e.type == ButtonPress);
      break;
    case MotionNotify:
      Motion(top, e.xmotion);
      break;
    case FocusIn:
      if (t->ic != nullptr) XSetICFocus(t->ic);
      ReadLocks();  // the locks may have changed in another program
      if (!t->menu && KeyTarget(top) == top && GetFocus() != top && CWnd::FromHandle(top)->IsWindowEnabled())
        SetFocus(top);
      break;
    case FocusOut:
      if (t->ic != nullptr) XUnsetICFocus(t->ic);
      PlatformReleaseAllKeys();
      m_keysDown.reset();
      m_altAlone = nullptr;  // Alt's release elsewhere (a switch of windows) enters no menu
      break;
    default:
      break;
  }
}

std::mutex g_displayLock;
X11Display* g_display = nullptr;

}  // namespace

extern "C" {

BOOL PlatformOpenDisplay(std::string* why) {
  std::lock_guard<std::mutex> hold(g_displayLock);
  if (g_display != nullptr) return TRUE;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    if (why) *why = "no display: $DISPLAY is not set";
    return FALSE;
  }
  XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnIoError);
  Display* d = XOpenDisplay(name);
  if (d == nullptr) {
    if (why) *why = std::string("no display: cannot open display ") + name;
    return FALSE;
  }
  g_ioLost = false;
  XSetIOErrorExitHandler(d, OnIoErrorExit, nullptr);
  auto* display = new X11Display(d);
  if (!display->Usable()) {
    delete display;
    if (why) *why = std::string("no display: ") + name + " has no 24-bit TrueColor visual";
    return FALSE;
  }
  // The screen's size from the display; always 96 dots an inch.
  PlatformDeviceCaps caps{96, 96, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)), 32};
  PlatformSetScreenCaps(&caps);
  g_display = display;
  platform_loop::SetBackend(display);
  // Dialogs and message boxes are answered on the display from now on.
  PlatformUseInteractiveDialogs(TRUE);
  return TRUE;
}

void PlatformCloseDisplay() {
  std::lock_guard<std::mutex> hold(g_displayLock);
  if (g_display == nullptr) return;
  if (platform_loop::Backend() == g_display) platform_loop::SetBackend(nullptr);
  PlatformUseInteractiveDialogs(FALSE);
  delete g_display;
  g_display = nullptr;
  PlatformSetScreenCaps(nullptr);
}

BOOL PlatformDisplayIsOpen() {
  std::lock_guard<std::mutex> hold(g_displayLock);
  return g_display != nullptr && !g_ioLost;
}

unsigned long PlatformDisplayWindowId(HWND window) {
  std::lock_guard<std::mutex> hold(g_displayLock);
  return g_display ? g_display->WindowId(window) : 0;
}

void PlatformSyncDisplay() {
  X11Display* display;
  {
    std::lock_guard<std::mutex> hold(g_displayLock);
    display = g_display;
  }
  if (display != nullptr) display->Sync();
}

}  // extern "C"

std::vector<RECT> PlatformTakeDisplayPuts(HWND window) {
  std::lock_guard<std::mutex> hold(g_displayLock);
  return g_display ? g_display->TakePuts(window) : std::vector<RECT>();
}
