// The X11 display behind the message loop: an X window for every top-level
// window, its composed pixels put where they changed, and the display's
// events reported through the backend door.
#include "x11display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/display.h"
#include "platform/interactive.h"

namespace platform_x11 {

// Set by Xlib's I/O error handlers, on the thread whose Xlib call failed (the
// one that runs the message loop), and cleared when the display opens.  A
// plain bool with no lock: the display's calls read it on that thread, and
// PlatformDisplayIsOpen reads it under g_displayLock, which the handlers do
// not take.
bool g_ioLost = false;

int ClampSize(long v) { return static_cast<int>(std::min<long>(std::max<long>(v, 1), 32767)); }
int ClampPosition(long v) { return static_cast<int>(std::min<long>(std::max<long>(v, -32768), 32767)); }

namespace {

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

}  // namespace

X11Display::X11Display(Display* d) : m_d(d) {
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
  InternClipboardAtoms();
  OpenInputMethod();
}

X11Display::~X11Display() {
  if (!g_ioLost) {
    for (auto& t : m_tops) Forget(t.first, t.second);
    FreeCursors();
    if (m_im != nullptr) XCloseIM(m_im);
    if (m_keyNames != nullptr) XkbFreeKeyboard(m_keyNames, 0, True);
    if (m_clipWindow != 0) XDestroyWindow(m_d, m_clipWindow);
    XCloseDisplay(m_d);
  }
}

bool X11Display::ReadEvents() {
  if (g_ioLost) return false;
  while (!g_ioLost && XPending(m_d) > 0) {
    XEvent e;
    XNextEvent(m_d, &e);
    if (XFilterEvent(&e, None)) continue;
    Handle(e);
  }
  return !g_ioLost;
}

void X11Display::CaptureChanged(HWND window) {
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

unsigned long X11Display::WindowId(HWND window) {
  auto it = m_tops.find(window);
  return it == m_tops.end() ? 0 : it->second.xid;
}

std::vector<RECT> X11Display::TakePuts(HWND window) {
  auto it = m_tops.find(window);
  if (it == m_tops.end()) return {};
  std::vector<RECT> puts;
  puts.swap(it->second.puts);
  return puts;
}

void X11Display::Forget(HWND hwnd, Top& t) {
  if (t.ic != nullptr) XDestroyIC(t.ic);
  if (t.xid != 0) {
    m_byX.erase(t.xid);
    XDestroyWindow(m_d, t.xid);
  }
  t = Top();
  platform_door::Forget(hwnd);
}

X11Display::Top* X11Display::TopOf(HWND window) {
  auto it = m_tops.find(platform_door::TopOf(window));
  return it == m_tops.end() ? nullptr : &it->second;
}

HWND X11Display::HwndOf(Window xid) {
  auto it = m_byX.find(xid);
  return it != m_byX.end() && IsWindow(it->second) ? it->second : nullptr;
}

void X11Display::Make(const platform_door::TopLevel& l, Top& t) {
  const RECT& r = l.client;
  t.order = l.order;
  t.width = ClampSize(r.right - r.left);
  t.height = ClampSize(r.bottom - r.top);
  t.strip = l.strip;
  t.popup = l.popup;
  XSetWindowAttributes a{};
  a.colormap = XCreateColormap(m_d, RootWindow(m_d, m_screen), m_visual, AllocNone);
  a.border_pixel = 0;
  a.background_pixel = 0xFFFFFF;
  a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                 PointerMotionMask | StructureNotifyMask | FocusChangeMask;
  // A pop-up menu shows over everything, without the window manager.
  a.override_redirect = t.popup ? True : False;
  t.xid = XCreateWindow(m_d, RootWindow(m_d, m_screen), ClampPosition(r.left), ClampPosition(r.top - t.strip),
                        static_cast<unsigned>(t.width), static_cast<unsigned>(ClampSize(t.height + t.strip)), 0,
                        m_depth, InputOutput, m_visual,
                        CWColormap | CWBorderPixel | CWBackPixel | CWEventMask | CWOverrideRedirect, &a);
  m_byX[t.xid] = l.window;
  XSetWMProtocols(m_d, t.xid, &m_deleteWindow, 1);
  // The size limits the window asks for.
  XSizeHints* hints = XAllocSizeHints();
  // Static gravity: a window manager puts the window itself, not its frame,
  // where the program asks, so that a move (the menu bar's strip coming or
  // going) does not shift the window by the frame's title bar each time.
  hints->flags = PPosition | PMinSize | PMaxSize | PWinGravity;
  hints->win_gravity = StaticGravity;
  hints->x = ClampPosition(r.left);
  hints->y = ClampPosition(r.top - t.strip);
  hints->min_width = ClampSize(l.minSize.x);
  hints->min_height = ClampSize(l.minSize.y);
  hints->max_width = ClampSize(l.maxSize.x);
  hints->max_height = ClampSize(l.maxSize.y);
  XSetWMNormalHints(m_d, t.xid, hints);
  XFree(hints);
  MakeInputContext(t);
  // A modal dialog stands over its owner.
  if (l.over != nullptr) {
    auto o = m_tops.find(l.over);
    if (o != m_tops.end() && o->second.xid != 0) XSetTransientForHint(m_d, t.xid, o->second.xid);
  }
}

void X11Display::Update(const platform_door::TopLevel& l, Top& t) {
  const std::string& title = l.title;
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
  const RECT& r = l.client;
  const int width = ClampSize(r.right - r.left), height = ClampSize(r.bottom - r.top);
  // A menu bar that came or went: the X window grows or shrinks at its top,
  // so the client area stays where it is.
  if (l.strip != t.strip) {
    t.strip = l.strip;
    t.width = width;
    t.height = height;
    XMoveResizeWindow(m_d, t.xid, ClampPosition(r.left), ClampPosition(r.top - t.strip), static_cast<unsigned>(width),
                      static_cast<unsigned>(ClampSize(height + t.strip)));
  } else if (width != t.width || height != t.height) {
    t.width = width;
    t.height = height;
    XResizeWindow(m_d, t.xid, static_cast<unsigned>(width), static_cast<unsigned>(ClampSize(height + t.strip)));
  }
  if (l.visible != t.mapped) {
    t.mapped = l.visible;
    if (l.visible) {
      XMapRaised(m_d, t.xid);
    } else {
      XUnmapWindow(m_d, t.xid);
    }
  }
}

void X11Display::Put(HWND hwnd, Top& t) {
  platform_door::Picture image;
  std::vector<RECT> changed;
  if (!platform_door::Compose(hwnd, image, &changed)) return;
  if (changed.empty() || !t.mapped) return;
  XImage* x = XCreateImage(m_d, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0,
                           reinterpret_cast<char*>(image.pixels.data()), static_cast<unsigned>(image.width),
                           static_cast<unsigned>(image.height), 32, image.width * 4);
  if (x == nullptr) return;
  GC gc = DefaultGC(m_d, m_screen);
  for (const RECT& r : changed) {
    XPutImage(m_d, t.xid, gc, x, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.right - r.left),
              static_cast<unsigned>(r.bottom - r.top));
    t.puts.push_back(r);
  }
  x->data = nullptr;  // the picture's, not X's to free
  XDestroyImage(x);
}

void X11Display::Sync() {
  if (g_ioLost) return;
  const std::vector<platform_door::TopLevel> live = platform_door::Prepare();
  for (auto it = m_tops.begin(); it != m_tops.end();) {
    auto found = std::find_if(live.begin(), live.end(), [&](const platform_door::TopLevel& l) {
      return l.window == it->first && l.order == it->second.order;
    });
    if (found == live.end()) {
      Forget(it->first, it->second);
      it = m_tops.erase(it);
    } else {
      ++it;
    }
  }
  for (platform_door::TopLevel l : live) {
    Top& t = m_tops[l.window];
    if (t.xid == 0) {
      // WM_GETMINMAXINFO may destroy it.
      if (!platform_door::Describe(l.window, l, true)) continue;
      Make(l, t);
    } else if (!platform_door::Describe(l.window, l, false)) {
      continue;
    }
    Update(l, t);
    Put(l.window, t);
    ShowCursor(l.window, t);
  }
  for (auto it = m_cursorShown.begin(); it != m_cursorShown.end();)
    it = m_tops.count(it->first) ? std::next(it) : m_cursorShown.erase(it);
  XFlush(m_d);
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
    ClipboardEvent(e);
    return;
  }
  // Events for a window destroyed meanwhile are passed over.
  const HWND top = HwndOf(e.xany.window);
  if (top == nullptr) return;
  Top* t = TopOf(top);
  if (t == nullptr) return;
  switch (e.type) {
    case Expose:
      platform_door::Exposed(top, RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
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
      platform_door::Moved(top, RECT{x, y, x + width, y + height});
      break;
    }
    case ClientMessage:
      if (e.xclient.message_type == m_protocols && static_cast<Atom>(e.xclient.data.l[0]) == m_deleteWindow)
        platform_door::CloseAsked(top);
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
    case FocusOut:
      Focus(top, *t, e.type == FocusIn);
      break;
    default:
      break;
  }
}

namespace {

// The open display.  Any thread, under g_displayLock.
std::mutex g_displayLock;
X11Display* g_display = nullptr;

}  // namespace

}  // namespace platform_x11

using platform_x11::g_display;
using platform_x11::g_displayLock;

extern "C" {

BOOL PlatformOpenDisplay(std::string* why) {
  std::lock_guard<std::mutex> hold(g_displayLock);
  if (g_display != nullptr) return TRUE;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    if (why) *why = "no display: $DISPLAY is not set";
    return FALSE;
  }
  XSetErrorHandler(platform_x11::OnError);
  XSetIOErrorHandler(platform_x11::OnIoError);
  Display* d = XOpenDisplay(name);
  if (d == nullptr) {
    if (why) *why = std::string("no display: cannot open display ") + name;
    return FALSE;
  }
  platform_x11::g_ioLost = false;
  XSetIOErrorExitHandler(d, platform_x11::OnIoErrorExit, nullptr);
  auto* display = new platform_x11::X11Display(d);
  if (!display->Usable()) {
    delete display;
    if (why) *why = std::string("no display: ") + name + " has no 24-bit TrueColor visual";
    return FALSE;
  }
  // The screen's size from the display.
  platform_door::DisplayOpened(DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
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
  platform_door::DisplayClosed();
}

BOOL PlatformDisplayIsOpen() {
  std::lock_guard<std::mutex> hold(g_displayLock);
  return g_display != nullptr && !platform_x11::g_ioLost;
}

unsigned long PlatformDisplayWindowId(HWND window) {
  std::lock_guard<std::mutex> hold(g_displayLock);
  return g_display ? g_display->WindowId(window) : 0;
}

void PlatformSyncDisplay() {
  platform_x11::X11Display* display;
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
