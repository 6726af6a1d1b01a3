// The X11 display under a virtual X server of the tests' own (Xvfb, 24-bit,
// its own display number, ended by its process id): what windows show
// against their composed pixels, what a change puts, the input a user's
// keys and buttons give, closing, titles, size hints, real timers and a
// lost connection.  Without Xvfb they are skipped, or fail where the
// references are required (scripts/test.sh).
#include <gtest/gtest.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clipboard.h"
#include "testing/TempFolder.h"
#include "testing/X11ClipboardPeer.h"
#include "testing/Reference.h"
#include "testing/XWindowPixels.h"
#include "testing/XvfbServer.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/scrollbar.h"
#include "platform/statusbar.h"
#include "platform/dialog.h"
#include "platform/filedialog.h"
#include "platform/frame.h"
#include "platform/menu.h"
#include "platform/display.h"
#include "platform/module.h"
#include "platform/memory.h"
#include "platform/msgloop.h"
#include "platform/paint.h"
#include "platform/print.h"

namespace {


// A window painting a pattern that shows any pixel out of place, logging
// the messages that reach it.
class Patterned : public CWnd {
 public:
  int seed = 0;
  std::vector<MSG> got;
  std::vector<MSG> cursorAsks;  // WM_SETCURSOR
  MINMAXINFO limits{};
  bool giveLimits = false;
  void OnPaint() override {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    for (int y = 0; y < client.bottom; y += 3) {
      RECT row{0, y, client.right, y + 3};
      CBrush brush(RGB((y * 7 + seed) & 0xFF, (y * 3 + seed * 5) & 0xFF, (seed * 40) & 0xFF));
      dc.FillRect(&row, &brush);
    }
    RECT box{5 + seed, 5, 25 + seed, 15};
    CBrush black(RGB(0, 0, 0));
    dc.FillRect(&box, &black);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_GETMINMAXINFO && giveLimits) {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = limits.ptMinTrackSize;
      info->ptMaxTrackSize = limits.ptMaxTrackSize;
      return 0;
    }
    if (message == WM_SETCURSOR) cursorAsks.push_back(MSG{GetSafeHwnd(), message, wParam, lParam, 0, POINT{0, 0}, 0});
    if (message != WM_PAINT && message != WM_ERASEBKGND && message != WM_MOUSEMOVE && message != WM_SETFOCUS &&
        message != WM_SETCURSOR &&
        message != WM_KILLFOCUS && message != WM_CREATE && message != WM_DESTROY && message != WM_GETMINMAXINFO)
      got.push_back(MSG{GetSafeHwnd(), message, wParam, lParam, 0, POINT{0, 0}, 0});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

using testsupport::XvfbServer;

class X11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new XvfbServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    REQUIRE_REFERENCE(server_->Running(), "Xvfb");
    PlatformResetMessageLoop();
    PlatformReleaseAllKeys();
    const char* old = std::getenv("DISPLAY");
    oldDisplay_ = old ? old : "";
    hadDisplay_ = old != nullptr;
    setenv("DISPLAY", server_->Name().c_str(), 1);
    std::string why;
    ASSERT_TRUE(PlatformOpenDisplay(&why)) << why;
    test_ = XOpenDisplay(server_->Name().c_str());
    ASSERT_NE(test_, nullptr);
  }

  void TearDown() override {
    if (!server_->Running()) return;
    PlatformCloseDisplay();
    if (test_) XCloseDisplay(test_);
    if (hadDisplay_) {
      setenv("DISPLAY", oldDisplay_.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
    PlatformResetMessageLoop();
    PlatformReleaseAllKeys();
  }

  // Lets the server and the loop catch up: dispatches until nothing more
  // comes for a while.
  void Settle() {
    int quiet = 0;
    for (int round = 0; round < 200 && quiet < 3; ++round) {
      XSync(test_, False);
      usleep(10000);
      int n = 0;
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(msg.wParam));
          break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        ++n;
      }
      PlatformSyncDisplay();
      quiet = n == 0 ? quiet + 1 : 0;
    }
  }

  // The X window's pixels against the window's composed pixels: the number
  // that differ (-1 when the sizes differ).
  long Differences(HWND window) {
    const Window xid = PlatformDisplayWindowId(window);
    const PlatformPixels want = PlatformGetComposedPixels(window);
    XWindowAttributes a;
    if (!XGetWindowAttributes(test_, xid, &a) || a.width != want.width || a.height != want.height) return -1;
    XImage* image = XGetImage(test_, xid, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    long differ = 0;
    for (int y = 0; y < want.height; ++y) {
      for (int x = 0; x < want.width; ++x) {
        const unsigned long p = XGetPixel(image, x, y) & 0xFFFFFF;
        const COLORREF c = want.At(x, y);
        const unsigned long expect = (static_cast<unsigned long>(GetRValue(c)) << 16) |
                                     (static_cast<unsigned long>(GetGValue(c)) << 8) | GetBValue(c);
        if (p != expect) ++differ;
      }
    }
    XDestroyImage(image);
    return differ;
  }

  void Key(KeySym sym, bool press) {
    XTestFakeKeyEvent(test_, XKeysymToKeycode(test_, sym), press ? True : False, CurrentTime);
  }
  void Tap(KeySym sym) {
    Key(sym, true);
    Key(sym, false);
  }
  void Click(unsigned button) {
    XTestFakeButtonEvent(test_, button, True, CurrentTime);
    XTestFakeButtonEvent(test_, button, False, CurrentTime);
  }
  // `top` made a top-level window and given the display's and the
  // program's focus.
  bool ShowFocused(Patterned& top) {
    if (!top.Create("Frame", "frame", WS_VISIBLE, RECT{0, 0, 200, 150}, nullptr, 0)) return false;
    Settle();
    XSetInputFocus(test_, PlatformDisplayWindowId(top.GetSafeHwnd()), RevertToParent, CurrentTime);
    Settle();
    top.SetFocus();
    return true;
  }

  static XvfbServer* server_;
  Display* test_ = nullptr;
  std::string oldDisplay_;
  bool hadDisplay_ = false;
};

XvfbServer* X11::server_ = nullptr;

TEST_F(X11, AWindowShowsItsComposedPixelsAlsoAfterTheUserResizesIt) {
  Patterned top, child;
  ASSERT_TRUE(top.Create("Frame", "frame", WS_VISIBLE, RECT{20, 30, 220, 180}, nullptr, 0));
  child.seed = 9;
  ASSERT_TRUE(child.Create("Pane", "", WS_VISIBLE | WS_CHILD, RECT{10, 10, 110, 90}, &top, 1));
  Settle();
  const HWND h = top.GetSafeHwnd();
  ASSERT_NE(PlatformDisplayWindowId(h), 0u);
  EXPECT_EQ(Differences(h), 0);

  // The user makes it larger: WM_SIZE, a new paint, the new pixels shown.
  XResizeWindow(test_, PlatformDisplayWindowId(h), 300, 250);
  Settle();
  RECT client;
  top.GetClientRect(&client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 250);
  bool sized = false;
  for (const MSG& m : top.got) sized = sized || (m.message == WM_SIZE && m.lParam == MAKELONG(300, 250));
  EXPECT_TRUE(sized);
  EXPECT_EQ(Differences(h), 0);

  // The program moves its child: what the display shows follows.
  child.MoveWindow(40, 50, 120, 100);
  top.Invalidate();
  Settle();
  EXPECT_EQ(Differences(h), 0);
}

TEST_F(X11, AChangeOfOneLinePutsOnlyItsRectangleAndExposeRePuts) {
  Patterned top, child;
  ASSERT_TRUE(top.Create("Frame", "frame", WS_VISIBLE, RECT{0, 0, 200, 150}, nullptr, 0));
  ASSERT_TRUE(child.Create("Pane", "", WS_VISIBLE | WS_CHILD, RECT{10, 20, 190, 140}, &top, 1));
  Settle();
  const HWND h = top.GetSafeHwnd();
  PlatformTakeDisplayPuts(h);
  child.seed = 3;
  RECT line{0, 30, 180, 42};
  child.InvalidateRect(&line, FALSE);
  Settle();
  const std::vector<RECT> puts = PlatformTakeDisplayPuts(h);
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].left, 10);
  EXPECT_EQ(puts[0].top, 50);
  EXPECT_EQ(puts[0].right, 190);
  EXPECT_EQ(puts[0].bottom, 62);
  EXPECT_EQ(Differences(h), 0);

  // Hidden and shown again, the window is put again from what it holds,
  // without painting.
  XUnmapWindow(test_, PlatformDisplayWindowId(h));
  Settle();
  XMapWindow(test_, PlatformDisplayWindowId(h));
  Settle();
  EXPECT_FALSE(PlatformTakeDisplayPuts(h).empty());
  EXPECT_EQ(Differences(h), 0);
}

struct Expect {
  UINT message;
  WPARAM wParam;
};

namespace {
// A pane that answers not to activate and eats the press.
class Eating : public Patterned {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MOUSEACTIVATE) {
      got.push_back(MSG{GetSafeHwnd(), message, wParam, lParam, 0, POINT{0, 0}, 0});
      return MA_NOACTIVATEANDEAT;
    }
    return Patterned::WindowProc(message, wParam, lParam);
  }
};
}  // namespace

// The user's clicks: a view takes the keyboard, a bar that does not take it
// leaves it where it was, and a pane that eats its presses gets only the
// release.
TEST_F(X11, AClickGivesTheKeyboardToTheViewClickedAndAnEatenPressNeverArrives) {
  Patterned top, bar;
  Eating eater;
  CView view;
  ASSERT_TRUE(top.Create("Frame", "frame", WS_VISIBLE, RECT{0, 0, 300, 150}, nullptr, 0));
  ASSERT_TRUE(bar.Create("Pane", "", WS_VISIBLE | WS_CHILD, RECT{0, 0, 300, 30}, &top, 1));
  ASSERT_TRUE(view.Create("View", "", WS_VISIBLE | WS_CHILD, RECT{0, 40, 140, 150}, &top, 2));
  ASSERT_TRUE(eater.Create("Pane", "", WS_VISIBLE | WS_CHILD, RECT{160, 40, 300, 150}, &top, 3));
  Settle();
  top.SetFocus();
  struct Step {
    const char* clicked;
    int x, y;
    HWND focus;  // afterwards
  };
  const Step steps[] = {
      {"bar", 20, 10, top.GetSafeHwnd()},
      {"view", 20, 60, view.GetSafeHwnd()},
      {"bar again", 40, 10, view.GetSafeHwnd()},
      {"eater", 200, 60, view.GetSafeHwnd()},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.clicked);
    XTestFakeMotionEvent(test_, -1, s.x, s.y, CurrentTime);
    Click(1);
    Settle();
    EXPECT_EQ(GetFocus(), s.focus);
  }
  std::vector<UINT> eaten;
  for (const MSG& m : eater.got) eaten.push_back(m.message);
  EXPECT_EQ(eaten, (std::vector<UINT>{WM_MOUSEACTIVATE, WM_LBUTTONUP}));
}

TEST_F(X11, KeysButtonsAndTheWheelGiveTheirMessages) {
  Patterned top, child;
  ASSERT_TRUE(top.Create("Frame", "frame", WS_VISIBLE, RECT{0, 0, 200, 150}, nullptr, 0));
  ASSERT_TRUE(child.Create("Pane", "", WS_VISIBLE | WS_CHILD, RECT{50, 40, 150, 120}, &top, 1));
  Settle();
  const Window xid = PlatformDisplayWindowId(top.GetSafeHwnd());
  XSetInputFocus(test_, xid, RevertToParent, CurrentTime);
  Settle();
  child.SetFocus();
  top.got.clear();

  Tap(XK_a);
  Key(XK_Shift_L, true);
  Tap(XK_b);
  Key(XK_Shift_L, false);
  Tap(XK_Left);
  Key(XK_Alt_L, true);
  Tap(XK_f);
  Key(XK_Alt_L, false);
  Key(XK_c, true);
  // Held, the key repeats: a second press without a release.
  XSync(test_, False);
  XEvent repeat{};
  repeat.xkey.type = KeyPress;
  repeat.xkey.window = xid;
  repeat.xkey.root = DefaultRootWindow(test_);
  repeat.xkey.keycode = XKeysymToKeycode(test_, XK_c);
  repeat.xkey.same_screen = True;
  XSendEvent(test_, xid, True, KeyPressMask, &repeat);
  XSync(test_, False);
  Key(XK_c, false);
  Settle();
  const std::vector<Expect> keys{
      {WM_KEYDOWN, 'A'},        {WM_CHAR, 'a'},           {WM_KEYUP, 'A'},          {WM_KEYDOWN, VK_SHIFT},
      {WM_KEYDOWN, 'B'},        {WM_CHAR, 'B'},           {WM_KEYUP, 'B'},          {WM_KEYUP, VK_SHIFT},
      {WM_KEYDOWN, VK_LEFT},    {WM_KEYUP, VK_LEFT},      {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'F'},
      {WM_SYSCHAR, 'f'},        {WM_SYSKEYUP, 'F'},       {WM_SYSKEYUP, VK_MENU},   {WM_KEYDOWN, 'C'},
      {WM_CHAR, 'c'},           {WM_KEYDOWN, 'C'},        {WM_CHAR, 'c'},           {WM_KEYUP, 'C'},
  };
  std::string seen;
  for (const MSG& m : child.got) seen += std::to_string(m.message) + ":" + std::to_string(m.wParam) + " ";
  ASSERT_EQ(child.got.size(), keys.size()) << seen;
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(child.got[i].message, keys[i].message) << i;
    EXPECT_EQ(child.got[i].wParam, keys[i].wParam) << i;
  }
  // The repeat of a held key says it was down (bit 30); a release always does.
  EXPECT_EQ(child.got[15].lParam & (1 << 30), 0);
  EXPECT_NE(child.got[17].lParam & (1 << 30), 0);
  EXPECT_NE(child.got[19].lParam & (1 << 30), 0);
  EXPECT_NE(child.got[11].lParam & (1 << 29), 0);  // Alt held
  EXPECT_TRUE(top.got.empty());

  // Buttons go to the window under the pointer, in its coordinates, each
  // press after the window is asked whether it activates (wParam the
  // top-level window); a second click soon and near is a double click; the
  // wheel goes to the focus.
  child.got.clear();
  XTestFakeMotionEvent(test_, -1, 60, 50, CurrentTime);
  Click(1);
  Click(1);
  Click(3);
  Click(4);
  Click(5);
  Click(6);
  Click(7);
  Settle();
  // Each press over the child asks it first whether it activates; the
  // right button's release asks for the context menu (the default window
  // procedure); buttons 6 and 7 turn the horizontal wheel.
  const WPARAM activates = reinterpret_cast<WPARAM>(top.GetSafeHwnd());
  const std::vector<Expect> mouse{
      {WM_MOUSEACTIVATE, activates}, {WM_LBUTTONDOWN, MK_LBUTTON},   {WM_LBUTTONUP, 0},
      {WM_MOUSEACTIVATE, activates}, {WM_LBUTTONDBLCLK, MK_LBUTTON}, {WM_LBUTTONUP, 0},
      {WM_MOUSEACTIVATE, activates}, {WM_RBUTTONDOWN, MK_RBUTTON},   {WM_RBUTTONUP, 0},
      {WM_CONTEXTMENU, reinterpret_cast<WPARAM>(child.GetSafeHwnd())},
      {WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(0, WHEEL_DELTA)))},
      {WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(0, -WHEEL_DELTA)))},
      {WM_MOUSEHWHEEL, static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(0, -WHEEL_DELTA)))},
      {WM_MOUSEHWHEEL, static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(0, WHEEL_DELTA)))},
  };
  ASSERT_EQ(child.got.size(), mouse.size());
  for (size_t i = 0; i < mouse.size(); ++i) {
    EXPECT_EQ(child.got[i].message, mouse[i].message) << i;
    EXPECT_EQ(child.got[i].wParam, mouse[i].wParam) << i;
  }
  EXPECT_EQ(child.got[0].lParam, MAKELONG(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(child.got[6].lParam, MAKELONG(HTCLIENT, WM_RBUTTONDOWN));
  EXPECT_EQ(child.got[1].lParam, MAKELONG(10, 10));
  EXPECT_EQ(child.got[9].lParam, MAKELONG(60, 50));   // the context menu's point is the screen's
  EXPECT_EQ(child.got[10].lParam, MAKELONG(60, 50));  // and so is the wheel's
  // Moving over it, the window is asked for its cursor first.
  ASSERT_FALSE(child.cursorAsks.empty());
  EXPECT_EQ(child.cursorAsks.back().wParam, reinterpret_cast<WPARAM>(child.GetSafeHwnd()));
  EXPECT_EQ(child.cursorAsks.back().lParam, MAKELONG(HTCLIENT, WM_MOUSEMOVE));

  // With the capture, the mouse goes to the capturing window wherever it is.
  child.got.clear();
  top.got.clear();
  SetCapture(top.GetSafeHwnd());
  Click(1);
  Settle();
  ReleaseCapture();
  ASSERT_EQ(top.got.size(), 3u);
  EXPECT_EQ(top.got[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(top.got[2].message, static_cast<UINT>(WM_CAPTURECHANGED));
  EXPECT_EQ(top.got[0].lParam, MAKELONG(60, 50));
  EXPECT_TRUE(child.got.empty());
}

// The keyboard's messages of a window, characters included: (message, wParam).
std::vector<std::pair<UINT, WPARAM>> TypedInto(const Patterned& w) {
  std::vector<std::pair<UINT, WPARAM>> typed;
  for (const MSG& m : w.got)
    if (m.message == WM_KEYDOWN || m.message == WM_CHAR || m.message == WM_IME_CHAR)
      typed.emplace_back(m.message, m.wParam);
  return typed;
}

// A second keyboard group of Mongolian letters, chosen as the current
// layout: typing gives its letters, but Ctrl (or Alt) with a key means the
// key of the first, Latin, group.
TEST_F(X11, ShortcutsKeepTheLatinKeysUnderAMongolianLayout) {
  Patterned top;
  ASSERT_TRUE(ShowFocused(top));
  // S and Z carry the letters SA (U+1830) and ZA (U+183D) in group 2.
  const KeyCode s = XKeysymToKeycode(test_, XK_s), z = XKeysymToKeycode(test_, XK_z);
  int min = 0, max = 0;
  XDisplayKeycodes(test_, &min, &max);
  int per = 0;
  KeySym* old = XGetKeyboardMapping(test_, static_cast<KeyCode>(min), max - min + 1, &per);
  ASSERT_NE(old, nullptr);
  KeySym sSyms[] = {XK_s, XK_S, 0x1001830, 0x1001830};
  KeySym zSyms[] = {XK_z, XK_Z, 0x100183D, 0x100183D};
  XChangeKeyboardMapping(test_, s, 4, sSyms, 1);
  XChangeKeyboardMapping(test_, z, 4, zSyms, 1);
  XkbLockGroup(test_, XkbUseCoreKbd, 1);
  XSync(test_, False);
  Settle();
  auto press = [&](KeyCode code) {
    XTestFakeKeyEvent(test_, code, True, CurrentTime);
    XTestFakeKeyEvent(test_, code, False, CurrentTime);
  };
  top.got.clear();
  Key(XK_Control_L, true);
  press(s);
  press(z);
  Key(XK_Control_L, false);
  Key(XK_Alt_L, true);
  press(s);
  Key(XK_Alt_L, false);
  press(s);
  press(z);
  Settle();
  using Typed = std::vector<std::pair<UINT, WPARAM>>;
  const Typed layout{
      {WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'S'}, {WM_CHAR, 0x13},  {WM_KEYDOWN, 'Z'},      {WM_CHAR, 0x1A},
      {WM_KEYDOWN, 'S'},        {WM_IME_CHAR, 0x1830}, {WM_KEYDOWN, 'Z'}, {WM_IME_CHAR, 0x183D},
  };
  // Alt+S is a system key: its WM_SYSKEYDOWN is not listed, its character is Latin.
  Typed typed = TypedInto(top);
  EXPECT_EQ(typed, layout);
  bool altLatin = false;
  for (const MSG& m : top.got) altLatin = altLatin || (m.message == WM_SYSCHAR && m.wParam == 's');
  EXPECT_TRUE(altLatin) << "Alt+S gives the Latin s";

  XkbLockGroup(test_, XkbUseCoreKbd, 0);
  // The server's mapping as it was, for the other tests.
  XChangeKeyboardMapping(test_, min, per, old, max - min + 1);
  XFree(old);
  XSync(test_, False);
  Settle();
}

// A layout of Mongolian alone, without a Latin group: with Ctrl or Alt a
// key means the Latin key at its place on the keyboard, while typing alone
// gives the layout's letter.
TEST_F(X11, ShortcutsTakeTheLatinKeyAtItsPlaceUnderALayoutWithoutLatin) {
  Patterned top;
  ASSERT_TRUE(ShowFocused(top));
  const KeyCode s = XKeysymToKeycode(test_, XK_s);
  int min = 0, max = 0;
  XDisplayKeycodes(test_, &min, &max);
  int per = 0;
  KeySym* old = XGetKeyboardMapping(test_, static_cast<KeyCode>(min), max - min + 1, &per);
  ASSERT_NE(old, nullptr);
  KeySym sa[] = {0x1001830, 0x1001830};
  XChangeKeyboardMapping(test_, s, 2, sa, 1);
  XSync(test_, False);
  Settle();
  auto press = [&](KeyCode code) {
    XTestFakeKeyEvent(test_, code, True, CurrentTime);
    XTestFakeKeyEvent(test_, code, False, CurrentTime);
  };
  top.got.clear();
  Key(XK_Control_L, true);
  press(s);
  Key(XK_Control_L, false);
  Key(XK_Alt_L, true);
  press(s);
  Key(XK_Alt_L, false);
  press(s);
  Settle();
  using Typed = std::vector<std::pair<UINT, WPARAM>>;
  const Typed expected{{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'S'}, {WM_CHAR, 0x13}, {WM_IME_CHAR, 0x1830}};
  EXPECT_EQ(TypedInto(top), expected);
  bool altLatin = false;
  for (const MSG& m : top.got) altLatin = altLatin || (m.message == WM_SYSCHAR && m.wParam == 's');
  EXPECT_TRUE(altLatin) << "Alt+S gives the Latin s";
  // The server's mapping as it was, for the other tests.
  XChangeKeyboardMapping(test_, min, per, old, max - min + 1);
  XFree(old);
  XSync(test_, False);
  Settle();
}

// The keyboard's state follows the key messages as the program takes them:
// Ctrl pressed and let go before the program reads a thing still holds for
// the letter pressed with it (a shortcut typed faster than the program
// reads), and not for the letter after.
TEST_F(X11, TheKeyStateIsAsItWasWhenEachKeyCame) {
  struct Keys : Patterned {
    std::vector<std::pair<WPARAM, bool>> downs;  // each key down, and Ctrl held then
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_KEYDOWN) downs.emplace_back(wParam, (GetKeyState(VK_CONTROL) & 0x8000) != 0);
      return Patterned::WindowProc(message, wParam, lParam);
    }
  } top;
  ASSERT_TRUE(ShowFocused(top));
  Key(XK_Control_L, true);
  Tap(XK_h);
  Key(XK_Control_L, false);
  Tap(XK_h);
  XSync(test_, False);
  usleep(50000);  // all of it at the display before the program reads
  Settle();
  const std::vector<std::pair<WPARAM, bool>> expected{{VK_CONTROL, true}, {'H', true}, {'H', false}};
  EXPECT_EQ(top.downs, expected);
  EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
}

// Typed keys go to the focus as it is when the program takes each: letters
// typed after a Tab, all at the display before the program reads, reach the
// control the Tab moved the focus to.
TEST_F(X11, LettersTypedAfterATabReachTheControlItFocused) {
  struct Field : CWnd {
    std::string typed;
    CWnd* next = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_CHAR && wParam >= ' ') typed += static_cast<char>(wParam);
      if (message == WM_KEYDOWN && wParam == VK_TAB && next != nullptr) {
        next->SetFocus();
        return 0;
      }
      return CWnd::WindowProc(message, wParam, lParam);
    }
  };
  Patterned top;
  ASSERT_TRUE(ShowFocused(top));
  Field first, second;
  ASSERT_TRUE(first.Create("Pane", "", WS_VISIBLE | WS_CHILD, RECT{0, 0, 100, 20}, &top, 1));
  ASSERT_TRUE(second.Create("Pane", "", WS_VISIBLE | WS_CHILD, RECT{0, 30, 100, 50}, &top, 2));
  first.next = &second;
  first.SetFocus();
  Tap(XK_a);
  Tap(XK_Tab);
  Tap(XK_b);
  Tap(XK_c);
  XSync(test_, False);
  usleep(50000);  // all of it at the display before the program reads
  Settle();
  EXPECT_EQ(first.typed, "a");
  EXPECT_EQ(second.typed, "bc");
}

// A key mapped while the program runs types, also where the program's
// Xlib reads the core keyboard mapping (its keyboard extension switched off
// by XKB_DISABLE), which it keeps until told the mapping changed.
TEST_F(X11, AKeyMappedWhileTheProgramRunsTypes) {
  PlatformCloseDisplay();
  setenv("XKB_DISABLE", "1", 1);
  std::string why;
  const bool opened = PlatformOpenDisplay(&why);
  unsetenv("XKB_DISABLE");
  ASSERT_TRUE(opened) << why;
  Patterned top;
  ASSERT_TRUE(ShowFocused(top));
  int min = 0, max = 0;
  XDisplayKeycodes(test_, &min, &max);
  int per = 0;
  KeySym* old = XGetKeyboardMapping(test_, static_cast<KeyCode>(min), max - min + 1, &per);
  ASSERT_NE(old, nullptr);
  // A key code with no symbol at all.
  KeyCode spare = 0;
  for (int code = max; code >= min && spare == 0; --code) {
    bool none = true;
    for (int i = 0; i < per; ++i) none = none && old[(code - min) * per + i] == NoSymbol;
    if (none) spare = static_cast<KeyCode>(code);
  }
  ASSERT_NE(spare, 0);
  auto press = [&](KeyCode code) {
    XTestFakeKeyEvent(test_, code, True, CurrentTime);
    XTestFakeKeyEvent(test_, code, False, CurrentTime);
  };
  Tap(XK_a);  // the program has looked up its keys once
  Settle();
  KeySym qSyms[] = {XK_q, XK_Q};
  XChangeKeyboardMapping(test_, spare, 2, qSyms, 1);
  XSync(test_, False);
  Settle();
  top.got.clear();
  press(spare);
  Tap(XK_s);
  press(spare);
  Settle();
  using Typed = std::vector<std::pair<UINT, WPARAM>>;
  EXPECT_EQ(TypedInto(top), (Typed{{WM_KEYDOWN, 'Q'}, {WM_CHAR, 'q'}, {WM_KEYDOWN, 'S'}, {WM_CHAR, 's'},
                                   {WM_KEYDOWN, 'Q'}, {WM_CHAR, 'q'}}));
  XChangeKeyboardMapping(test_, min, per, old, max - min + 1);
  XFree(old);
  XSync(test_, False);
  Settle();
}

// The lock keys' states are the server's, also when they changed while
// another window had the focus.
TEST_F(X11, TheLockKeysStatesComeFromTheServer) {
  Patterned top;
  ASSERT_TRUE(top.Create("Frame", "frame", WS_VISIBLE, RECT{0, 0, 200, 150}, nullptr, 0));
  Settle();
  const Window xid = PlatformDisplayWindowId(top.GetSafeHwnd());
  for (bool on : {true, false}) {
    XSetInputFocus(test_, DefaultRootWindow(test_), RevertToParent, CurrentTime);
    XkbLockModifiers(test_, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(test_, False);
    Settle();
    XSetInputFocus(test_, xid, RevertToParent, CurrentTime);
    Settle();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, on ? 1 : 0) << on;
  }
  // Caps Lock pressed in the window: on, and once more: off.
  for (int expected : {1, 0}) {
    Tap(XK_Caps_Lock);
    Settle();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, expected);
  }
}

TEST_F(X11, TheWindowManagersCloseDestroysTheWindowAndEventsForItAreIgnored) {
  auto* top = new Patterned;
  top->m_bAutoDelete = TRUE;
  ASSERT_TRUE(top->Create("Frame", "frame", WS_VISIBLE, RECT{0, 0, 100, 80}, nullptr, 0));
  Settle();
  const HWND h = top->GetSafeHwnd();
  const Window xid = PlatformDisplayWindowId(h);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(test_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(test_, "WM_DELETE_WINDOW", False));
  XSendEvent(test_, xid, False, NoEventMask, &e);
  // A click on its way when the window goes is passed over.
  XEvent b{};
  b.xbutton.type = ButtonPress;
  b.xbutton.window = xid;
  b.xbutton.button = 1;
  XSendEvent(test_, xid, False, NoEventMask, &b);
  Settle();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(PlatformDisplayWindowId(h), 0u);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));  // the last window closed: the loop ends
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(X11, TitlesAreUtf8AndTheSizeLimitsBecomeHints) {
  Patterned top;
  top.giveLimits = true;
  top.limits.ptMinTrackSize = POINT{120, 90};
  top.limits.ptMaxTrackSize = POINT{640, 480};
  const std::string title = PlatformUtf8ToCodePage("\xE8\x92\x99\xE6\x96\x87 notes", 936);
  ASSERT_TRUE(top.Create("Frame", title.c_str(), WS_VISIBLE, RECT{0, 0, 200, 150}, nullptr, 0));
  Settle();
  const Window xid = PlatformDisplayWindowId(top.GetSafeHwnd());
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(test_, xid, XInternAtom(test_, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(test_, "UTF8_STRING", False), &type, &format, &count, &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "\xE8\x92\x99\xE6\x96\x87 notes");
  XFree(data);
  // The legacy name, as a window manager reads it: compound text that
  // decodes to the same title.
  const auto legacyName = [&](Atom* encoding) {
    XTextProperty name{};
    std::string got;
    if (!XGetWMName(test_, xid, &name)) return got;
    *encoding = name.encoding;
    char** list = nullptr;
    int n = 0;
    if (Xutf8TextPropertyToTextList(test_, &name, &list, &n) >= Success && n > 0) got = list[0];
    if (list != nullptr) XFreeStringList(list);
    XFree(name.value);
    return got;
  };
  Atom encoding = None;
  EXPECT_EQ(legacyName(&encoding), "\xE8\x92\x99\xE6\x96\x87 notes");
  EXPECT_EQ(encoding, XInternAtom(test_, "COMPOUND_TEXT", False));
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(test_, xid, &hints, &supplied));
  EXPECT_EQ(hints.min_width, 120);
  EXPECT_EQ(hints.min_height, 90);
  EXPECT_EQ(hints.max_width, 640);
  EXPECT_EQ(hints.max_height, 480);
  // A window manager puts the window itself, not its frame, at the place
  // asked: moves do not shift it by the frame's title bar.
  EXPECT_TRUE(hints.flags & PWinGravity);
  EXPECT_EQ(hints.win_gravity, StaticGravity);

  // A new title follows; a size past what X can take is cut to 32767.
  top.SetWindowText("plain");
  top.MoveWindow(0, 0, 40000, 20);
  Settle();
  EXPECT_EQ(legacyName(&encoding), "plain");
  EXPECT_EQ(encoding, XA_STRING);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(test_, xid, &a));
  EXPECT_EQ(a.width, 32767);
  EXPECT_EQ(GetDeviceCaps(CClientDC(&top).GetSafeHdc(), LOGPIXELSY), 96);
}

TEST_F(X11, TimersFireOnTheRealClock) {
  Patterned top;
  ASSERT_TRUE(top.Create("Frame", "frame", WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, 0));
  const DWORD start = GetTickCount();
  SetTimer(top.GetSafeHwnd(), 4, 60, nullptr);
  MSG msg;
  do {
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    DispatchMessage(&msg);
  } while (msg.message != WM_TIMER);
  EXPECT_EQ(msg.wParam, 4u);
  EXPECT_GE(GetTickCount() - start, 60u);
  EXPECT_LT(GetTickCount() - start, 2000u);
}

TEST_F(X11, ALostConnectionEndsTheLoopWithAMessage) {
  PlatformCloseDisplay();
  XvfbServer other;
  ASSERT_TRUE(other.Running());
  setenv("DISPLAY", other.Name().c_str(), 1);
  std::string why;
  ASSERT_TRUE(PlatformOpenDisplay(&why)) << why;
  Patterned top;
  ASSERT_TRUE(top.Create("Frame", "frame", WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, 0));
  PlatformSyncDisplay();
  other.Stop();
  testing::internal::CaptureStderr();
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_NE(said.find("connection to the X display was lost"), std::string::npos) << said;
  EXPECT_FALSE(PlatformDisplayIsOpen());
}

TEST(X11Open, FailsWithAReasonWithoutADisplay) {
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old ? old : "";
  unsetenv("DISPLAY");
  std::string why;
  EXPECT_FALSE(PlatformOpenDisplay(&why));
  EXPECT_NE(why.find("$DISPLAY"), std::string::npos);
  setenv("DISPLAY", ":9999", 1);
  EXPECT_FALSE(PlatformOpenDisplay(&why));
  EXPECT_NE(why.find(":9999"), std::string::npos);
  EXPECT_FALSE(PlatformDisplayIsOpen());
  if (old) {
    setenv("DISPLAY", saved.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

// The caret shows in the window's composition as on the screen, inverting
// what lies under it, and never in the window's own pixels; hidden or moved,
// the place it left is shown again as it was.
TEST_F(X11, TheCaretShowsInTheCompositionNeverInTheWindowsPixels) {
  Patterned top;
  ASSERT_TRUE(top.Create("Frame", "caret", WS_VISIBLE, RECT{0, 0, 200, 150}, nullptr, 0));
  Patterned child;
  child.seed = 4;
  ASSERT_TRUE(child.Create("Pane", "", WS_VISIBLE | WS_CHILD, RECT{10, 20, 190, 140}, &top, 1));
  Settle();
  ASSERT_EQ(Differences(top.GetSafeHwnd()), 0);
  ASSERT_TRUE(CreateCaret(child.GetSafeHwnd(), nullptr, 2, 16));
  SetCaretPos(30, 40);
  ShowCaret(child.GetSafeHwnd());
  // It blinks: within a whole blink it shows at least once, the screen
  // showing the composition all the while; whenever it shows it covers
  // exactly its own pixels of the pane's, which never hold it.
  auto shows = [&] {
    bool seen = false;
    for (int k = 0; k < 12 && !seen; ++k) {
      Settle();
      EXPECT_EQ(Differences(top.GetSafeHwnd()), 0);
      const PlatformPixels composed = PlatformGetComposedPixels(top.GetSafeHwnd());
      const PlatformPixels own = PlatformGetWindowPixels(child.GetSafeHwnd());
      long d = 0;
      for (int y = 0; y < own.height; ++y)
        for (int x = 0; x < own.width; ++x)
          if (composed.At(x + 10, y + 20) != own.At(x, y)) ++d;
      EXPECT_TRUE(d == 0 || d == 2 * 16) << d;
      seen = d == 2 * 16;
      if (!seen) usleep(100000);
    }
    return seen;
  };
  EXPECT_TRUE(shows());
  SetCaretPos(60, 40);
  EXPECT_TRUE(shows());
  HideCaret(child.GetSafeHwnd());
  Settle();
  EXPECT_EQ(Differences(top.GetSafeHwnd()), 0);
  DestroyCaret();
  child.DestroyWindow();
  top.DestroyWindow();
}

}  // namespace

namespace {

using testsupport::ClipboardOwner;

// A window's own bar shows at its client area's edge and is worked there:
// the arrow, the page beside the thumb and a thumb drag send the window its
// WM_VSCROLL codes.
TEST_F(X11, AWindowsBarShowsAtItsEdgeAndSendsItsCodes) {
  Patterned top;
  ASSERT_TRUE(top.Create("Frame", "bars", WS_VISIBLE, RECT{0, 0, 200, 150}, nullptr, 0));
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(top.GetSafeHwnd(), SB_VERT, &info, TRUE);
  ShowScrollBar(top.GetSafeHwnd(), SB_VERT, TRUE);
  Settle();
  // The bar covers the window's right edge on the display and in the
  // window's composition, never in the window's own pixels.
  EXPECT_EQ(Differences(top.GetSafeHwnd()), 0);
  {
    const PlatformPixels composed = PlatformGetComposedPixels(top.GetSafeHwnd());
    const PlatformPixels own = PlatformGetWindowPixels(top.GetSafeHwnd());
    ASSERT_EQ(composed.width, own.width);
    long inBar = 0, elsewhere = 0;
    for (int y = 0; y < own.height; ++y)
      for (int x = 0; x < own.width; ++x)
        if (composed.At(x, y) != own.At(x, y)) ++(x >= own.width - 17 ? inBar : elsewhere);
    EXPECT_GT(inBar, 0);
    EXPECT_EQ(elsewhere, 0);
  }
  auto codes = [&] {
    std::vector<int> v;
    for (const MSG& m : top.got)
      if (m.message == WM_VSCROLL) v.push_back(LOWORD(m.wParam));
    top.got.clear();
    return v;
  };
  top.got.clear();
  XTestFakeMotionEvent(test_, -1, 190, 140, CurrentTime);  // the down arrow
  Click(1);
  Settle();
  EXPECT_EQ(codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
  XTestFakeMotionEvent(test_, -1, 190, 100, CurrentTime);  // below the thumb
  Click(1);
  Settle();
  EXPECT_EQ(codes(), (std::vector<int>{SB_PAGEDOWN, SB_ENDSCROLL}));
  XTestFakeMotionEvent(test_, -1, 190, 20, CurrentTime);  // the thumb, at the top
  XTestFakeButtonEvent(test_, 1, True, CurrentTime);
  XTestFakeMotionEvent(test_, -1, 190, 80, CurrentTime);
  XTestFakeButtonEvent(test_, 1, False, CurrentTime);
  Settle();
  std::vector<int> dragged;
  int released = -1;
  for (const MSG& m : top.got)
    if (m.message == WM_VSCROLL) {
      dragged.push_back(LOWORD(m.wParam));
      if (LOWORD(m.wParam) == SB_THUMBPOSITION) released = static_cast<SHORT>(HIWORD(m.wParam));
    }
  ASSERT_FALSE(dragged.empty());
  EXPECT_EQ(dragged.front(), SB_THUMBTRACK);
  EXPECT_GT(released, 0);
  EXPECT_LE(released, 90);
  // A hidden bar is gone from the display again.
  ShowScrollBar(top.GetSafeHwnd(), SB_VERT, FALSE);
  Settle();
  EXPECT_EQ(Differences(top.GetSafeHwnd()), 0);
  top.DestroyWindow();
}

}  // namespace

namespace {

constexpr UINT kFramedDialog = 9401;
const PlatformDialogItem kFramedItems[] = {
    {"Button", nullptr, -1, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, 100, 60, nullptr},
    {"Static", nullptr, 40, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 10, 10, 40, 20, nullptr},
    {"Button", "退出", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 60, 40, 30, 14, nullptr},
};
const PlatformDialogTemplate kFramedTemplate = {kFramedDialog, "framed", WS_POPUP | WS_CAPTION, 110, 70, kFramedItems,
                                                sizeof(kFramedItems) / sizeof(kFramedItems[0])};
PLATFORM_DIALOG_TEMPLATE(kFramedTemplate);

// A static that paints itself blue where it was last clicked, red elsewhere.
class ClickedStatic : public CStatic {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    CBrush red(RGB(255, 0, 0)), blue(RGB(0, 0, 255));
    ::FillRect(item->hDC, &item->rcItem, red);
    const RECT mark{last.x - 2, last.y - 2, last.x + 3, last.y + 3};
    if (clicks > 0) ::FillRect(item->hDC, &mark, blue);
  }
  void OnLButtonDown(UINT, POINT point) {
    ++clicks;
    last = point;
    Invalidate();
  }
  int clicks = 0;
  POINT last{0, 0};
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ClickedStatic, CStatic)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// The dialog runs `steps` on its timer's ticks: a step that answers false
// runs again at the next tick, for at most 100 ticks in all.
class FramedDialog : public CDialog {
 public:
  FramedDialog() : CDialog(kFramedDialog, nullptr, PLATFORM_THIS_MODULE()) {}
  std::vector<std::function<bool(FramedDialog&)>> steps;
  ClickedStatic table;
  bool overran = false;

 protected:
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 40, table); }
  BOOL OnInitDialog() override {
    const BOOL r = CDialog::OnInitDialog();
    SetTimer(GetSafeHwnd(), 1, 50, nullptr);
    return r;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER && wParam == 1) {
      if (++ticks > 100 || next >= steps.size()) {
        overran = true;
        EndDialog(-2);  // the script did not end the dialog
      } else if (steps[next](*this)) {
        ++next;
      }
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
  size_t next = 0;
  int ticks = 0;
};

}  // namespace

TEST_F(X11, AnOwnerDrawnStaticInAGroupBoxShowsItsPaintingAndTakesClicks) {
  FramedDialog dialog;
  long after = -1;
  COLORREF marked = 0;
  const POINT inside{12, 8};  // in the static, which lies inside the group box
  dialog.steps = {
      // The display shows the dialog as it painted itself, the static's
      // owner drawing included.
      [&](FramedDialog& d) {
        XSync(test_, False);
        PlatformSyncDisplay();
        return Differences(d.GetSafeHwnd()) == 0;
      },
      [&](FramedDialog& d) {
        XSetInputFocus(test_, PlatformDisplayWindowId(d.GetSafeHwnd()), RevertToParent, CurrentTime);
        POINT p = inside;
        d.table.ClientToScreen(&p);
        XTestFakeMotionEvent(test_, -1, p.x, p.y, CurrentTime);
        Click(1);
        XSync(test_, False);
        return true;
      },
      [&](FramedDialog& d) {
        if (d.table.clicks == 0) return false;
        XSync(test_, False);
        PlatformSyncDisplay();
        const PlatformPixels shown = PlatformGetComposedPixels(d.GetSafeHwnd());
        POINT p = inside;
        d.table.ClientToScreen(&p);
        d.ScreenToClient(&p);
        marked = shown.At(p.x, p.y);
        after = Differences(d.GetSafeHwnd());
        if (after != 0) return false;
        Tap(XK_Escape);
        XSync(test_, False);
        return true;
      },
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(dialog.overran);
  EXPECT_EQ(dialog.table.clicks, 1);
  EXPECT_EQ(dialog.table.last.x, inside.x);
  EXPECT_EQ(dialog.table.last.y, inside.y);
  EXPECT_EQ(marked, RGB(0, 0, 255));
  EXPECT_EQ(after, 0);
}

TEST_F(X11, TheClipboardIsTheDisplaysClipboardSelection) {
  PlatformResetClipboard();
  // This process's text, with an escape (0E .. 0F) that UTF-8 cannot keep.
  const std::string ours = "\xC4\xE3\xBA\xC3 x\x0E\xFC\x01\xFF\x21\x21\x20\x18\x40\x0F";
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, ours.size() + 1);
  std::memcpy(GlobalLock(block), ours.c_str(), ours.size() + 1);
  GlobalUnlock(block);
  ASSERT_EQ(SetClipboardData(CF_TEXT, block), block);
  ASSERT_TRUE(CloseClipboard());

  // Another program reads it as UTF-8 while the loop answers.
  std::string read;
  Atom type = None;
  ASSERT_TRUE(testsupport::ReadClipboard(test_, "UTF8_STRING", [this] { Settle(); }, &read, &type));
  EXPECT_EQ(type, XInternAtom(test_, "UTF8_STRING", False));
  EXPECT_EQ(read, PlatformCodePageToUtf8(ours, 936));
  // Pasted here, its own bytes come back unchanged.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_TEXT), block);
  CloseClipboard();
  EXPECT_EQ(PlatformClipboardText(), ours);

  {
    // Another program takes the clipboard: its UTF-8 text arrives as code
    // page 936.
    ClipboardOwner owner(server_->Name(), "\xE4\xB8\xAD\xE6\x96\x87 ok");
    Settle();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL theirs = GetClipboardData(CF_TEXT);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(theirs))), "\xD6\xD0\xCE\xC4 ok");
    GlobalUnlock(theirs);
    CloseClipboard();
    EXPECT_EQ(owner.Answered(), 2);  // which targets it offers, then its UTF-8
  }
  PlatformResetClipboard();
}

// Text other programs read and give as UTF-8 is the clipboard's Unicode
// text, letter for letter; a program of this system gives its bytes too.
TEST_F(X11, UnicodeTextCrossesTheClipboardSelectionBothWays) {
  // Mongolian (with a selector, a narrow no-break space and ZWJ), Chinese
  // and Latin.
  const std::u16string units = u"\u182E\u1820\u180B\u202F\u1844\u200D\u4E2D\u6587 ok";
  const std::string utf8 = "\xE1\xA0\xAE\xE1\xA0\xA0\xE1\xA0\x8B\xE2\x80\xAF\xE1\xA1\x84\xE2\x80\x8D"
                           "\xE4\xB8\xAD\xE6\x96\x87 ok";
  const std::string ours = "\xD6\xD0\xCE\xC4 x\x0E\xFC\x01\xFF\x01\x21\x20\x18\x40\x0F";
  const auto pump = [this] { Settle(); };
  PlatformResetClipboard();
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  CloseClipboard();
  PlatformSetClipboardText(ours);
  PlatformSetClipboardUnicode(units);
  ASSERT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();
  std::string got;
  Atom type = None;
  ASSERT_TRUE(testsupport::ReadClipboard(test_, "UTF8_STRING", pump, &got, &type));
  EXPECT_EQ(got, utf8);
  EXPECT_EQ(type, XInternAtom(test_, "UTF8_STRING", False));
  ASSERT_TRUE(testsupport::ReadClipboard(test_, "PLATFORM_CF_TEXT", pump, &got));
  EXPECT_EQ(got, ours);

  struct Case {
    const char* what;
    ClipboardOwner::Targets targets;
    std::vector<UINT> formats;  // in the clipboard's order
    std::string bytes;          // CF_TEXT
  } cases[] = {
      {"another program's UTF-8", {{"UTF8_STRING", utf8}}, {CF_UNICODETEXT, CF_TEXT},
       PlatformUtf8ToCodePage(utf8, 936)},
      {"a program of this system", {{"UTF8_STRING", utf8}, {"PLATFORM_CF_TEXT", ours}}, {CF_TEXT, CF_UNICODETEXT},
       ours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipboardOwner owner(server_->Name(), c.targets);
    Settle();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::vector<UINT> formats;
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) formats.push_back(f);
    EXPECT_EQ(formats, c.formats);
    ASSERT_NE(GetClipboardData(CF_UNICODETEXT), nullptr);
    ASSERT_NE(GetClipboardData(CF_TEXT), nullptr);
    CloseClipboard();
    EXPECT_EQ(PlatformClipboardUnicode(), units);
    EXPECT_EQ(PlatformClipboardText(), c.bytes);
  }
  PlatformResetClipboard();
}

// ---- Menus on the display ----

constexpr UINT kTrackMessage = WM_USER + 71;

namespace {

// A frame with a menu bar that logs the commands and the pop-ups it is
// asked to prepare, grays one command, and runs `steps` on its timer's
// ticks (also while its menus are open): a step that answers false runs
// again at the next tick, for at most 150 ticks in all.
class MenuFrame : public CFrameWnd {
 public:
  std::vector<UINT> commands;
  std::vector<HMENU> prepared;
  std::vector<std::pair<UINT, UINT>> selected;  // WM_MENUSELECT: id (or position) and flags
  UINT grayed = 0;
  std::vector<std::function<bool()>> steps;
  bool overran = false;
  // What the frame answers kTrackMessage with: a call of TrackPopupMenu.
  std::function<void()> onApp;

  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (id < 100 || id > 199) return CFrameWnd::OnCmdMsg(id, code, extra, info);
    if (code == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
      static_cast<CCmdUI*>(extra)->Enable(id != grayed);
      return TRUE;
    }
    if (code == CN_COMMAND) commands.push_back(id);
    return TRUE;
  }
  // Runs the steps in the program's loop until they end.
  void Run() {
    SetTimer(GetSafeHwnd(), 7, 40, nullptr);
    MSG msg;
    while (!ended && GetMessage(&msg, nullptr, 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    KillTimer(GetSafeHwnd(), 7);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_INITMENUPOPUP) prepared.push_back(reinterpret_cast<HMENU>(wParam));
    if (message == WM_MENUSELECT) selected.emplace_back(LOWORD(wParam), HIWORD(wParam));
    if (message == kTrackMessage && onApp) {
      onApp();
      return 0;
    }
    if (message == WM_TIMER && wParam == 7) {
      if (ended) return 0;
      if (++ticks > 150) {
        overran = ended = true;
      } else if (next >= steps.size()) {
        ended = true;
      } else if (steps[next]()) {
        ++next;
      }
      return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }

 private:
  size_t next = 0;
  int ticks = 0;
  bool ended = false;
};

// "&File": Open (101), a separator, Gray (102), More with Deep (103);
// "&Edit": Copy (111), Check (112).
HMENU MakeBar() {
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 101, "&Open\tCtrl+O");
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(file, MF_STRING, 102, "&Gray");
  HMENU more = CreatePopupMenu();
  AppendMenuA(more, MF_STRING, 103, "&Deep");
  AppendMenuA(file, MF_POPUP, reinterpret_cast<uintptr_t>(more), "&More");
  HMENU edit = CreatePopupMenu();
  AppendMenuA(edit, MF_STRING, 111, "&Copy");
  AppendMenuA(edit, MF_STRING, 112, "C&heck");
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<uintptr_t>(file), "&File");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<uintptr_t>(edit), "&Edit");
  return bar;
}

// The rows of the File pop-up: the screen y of the middle of row `row`
// (0 Open, 1 the separator, 2 Gray, 3 More) of a pop-up whose top is `top`.
int FileRowY(int top, int row) {
  const int heights[] = {20, 7, 20, 20};
  int y = top + 2;
  for (int i = 0; i < row; ++i) y += heights[i];
  return y + heights[row] / 2;
}

}  // namespace

class X11Menus : public X11 {
 protected:
  void SetUp() override {
    X11::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(frame_.Create(nullptr, "menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{40, 60, 340, 260}));
    frame_.SetMenu(MakeBar());
    frame_.grayed = 102;
    Settle();
    XSetInputFocus(test_, PlatformDisplayWindowId(frame_.GetSafeHwnd()), RevertToParent, CurrentTime);
    XSync(test_, False);
  }
  void TearDown() override {
    if (frame_.GetSafeHwnd() != nullptr) frame_.DestroyWindow();
    X11::TearDown();
  }

  // The shown override-redirect windows: the open pop-up menus.
  std::vector<Window> Popups() {
    std::vector<Window> found;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(test_, DefaultRootWindow(test_), &root, &parent, &children, &n)) return found;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(test_, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
        found.push_back(children[i]);
    }
    if (children) XFree(children);
    return found;
  }
  // The screen point of the middle of bar item `item`.
  POINT BarItem(int item) {
    RECT r;
    frame_.GetWindowRect(&r);
    return POINT{r.left + 10 + 45 * item, r.top - 10};
  }
  void ClickAt(POINT p) {
    XTestFakeMotionEvent(test_, -1, p.x, p.y, CurrentTime);
    Click(1);
    XSync(test_, False);
  }
  void Press(std::initializer_list<KeySym> keys) {
    for (KeySym k : keys) Tap(k);
    XSync(test_, False);
  }

  MenuFrame frame_;
};

// The screen shows a frame as the headless capture composes it, pixel for
// pixel: the menu bar's strip, the client area with a pane, and the windows'
// own scroll bars (the frame's and the pane's).
TEST_F(X11Menus, TheScreenShowsAFrameAsTheHeadlessCaptureComposesIt) {
  Patterned pane;
  pane.seed = 7;
  ASSERT_TRUE(pane.Create("Pane", "", WS_VISIBLE | WS_CHILD, RECT{20, 30, 220, 170}, &frame_, 1));
  const SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 40, 0};
  for (int bar : {SB_VERT, SB_HORZ}) {
    SetScrollInfo(pane.GetSafeHwnd(), bar, &info, TRUE);
    ShowScrollBar(pane.GetSafeHwnd(), bar, TRUE);
  }
  SetScrollInfo(frame_.GetSafeHwnd(), SB_VERT, &info, TRUE);
  ShowScrollBar(frame_.GetSafeHwnd(), SB_VERT, TRUE);
  Settle();
  const PlatformPixels screen = testsupport::XWindowPixels(test_, PlatformDisplayWindowId(frame_.GetSafeHwnd()));
  ASSERT_FALSE(screen.pixels.empty());
  // Headless again: the same windows, composed without a display.
  PlatformCloseDisplay();
  const PlatformPixels headless = PlatformGetComposedPixels(frame_.GetSafeHwnd());
  if (const char* dir = std::getenv("MONGOL_INTERACTIVE_PNG")) {
    PlatformWritePixelsPng(screen, (std::string(dir) + "/frame-screen.png").c_str());
    PlatformWriteComposedPng(frame_.GetSafeHwnd(), (std::string(dir) + "/frame-headless.png").c_str());
  }
  // (The frame paints nothing of its own: its pixels are unpainted, which
  // the screen shows magenta.)
  EXPECT_EQ(testsupport::PixelsDiffer(headless, screen), 0);
  // What both show: the strip's face, the pane's pattern, the thumbs of
  // the pane's bars and of the frame's (past the pane, at the right edge).
  const COLORREF thumb = RGB(0xA8, 0xA8, 0xA8);
  auto holds = [&](RECT r, COLORREF c) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (headless.At(x, y) == c) return true;
    return false;
  };
  EXPECT_EQ(headless.At(250, 5), RGB(0xF0, 0xF0, 0xF0));
  EXPECT_TRUE(holds(RECT{20 + 200 - 17, 20 + 30, 20 + 200, 20 + 170 - 17}, thumb));  // the pane's vertical bar
  EXPECT_TRUE(holds(RECT{20, 20 + 170 - 17, 20 + 200 - 17, 20 + 170}, thumb));       // its horizontal bar
  EXPECT_TRUE(holds(RECT{300 - 17, 20, 300, 220}, thumb));                           // the frame's
  EXPECT_EQ(headless.At(25, 20 + 130), PlatformGetWindowPixels(pane.GetSafeHwnd()).At(5, 100));
  pane.DestroyWindow();
}

TEST_F(X11Menus, TheBarIsAStripAboveTheClientAreaAndGoesWithTheMenu) {
  RECT client;
  frame_.GetClientRect(&client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  const Window xid = PlatformDisplayWindowId(frame_.GetSafeHwnd());
  auto geometry = [&] {
    XSync(test_, False);
    XWindowAttributes a{};
    XGetWindowAttributes(test_, xid, &a);
    return RECT{a.x, a.y, a.x + a.width, a.y + a.height};
  };
  const RECT shown = geometry();
  EXPECT_EQ(shown.left, 40);
  EXPECT_EQ(shown.top, 40);  // the strip sits above the client area's top
  EXPECT_EQ(shown.bottom - shown.top, 220);
  // The window's composition, the strip above the client area, as shown;
  // in the strip the items' dark text on the bar's light face.
  const PlatformPixels want = PlatformGetComposedPixels(frame_.GetSafeHwnd());
  ASSERT_EQ(want.width, 300);
  ASSERT_EQ(want.height, 220);
  XImage* image = XGetImage(test_, xid, 0, 0, 300, 220, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  long differ = 0;
  for (int y = 0; y < 220; ++y)
    for (int x = 0; x < 300; ++x) {
      const COLORREF c = want.At(x, y);
      const unsigned long expect = (static_cast<unsigned long>(GetRValue(c)) << 16) |
                                   (static_cast<unsigned long>(GetGValue(c)) << 8) | GetBValue(c);
      if ((XGetPixel(image, x, y) & 0xFFFFFF) != expect) ++differ;
    }
  int darkInFile = 0, darkPastItems = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 300; ++x) {
      const unsigned long p = XGetPixel(image, x, y) & 0xFFFFFF;
      const bool dark = ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100;
      if (dark && x < 40) ++darkInFile;
      if (dark && x >= 120) ++darkPastItems;
    }
  EXPECT_EQ(XGetPixel(image, 250, 5) & 0xFFFFFF, 0xF0F0F0u);
  XDestroyImage(image);
  EXPECT_EQ(differ, 0);
  EXPECT_GT(darkInFile, 10);
  EXPECT_EQ(darkPastItems, 0);

  // Without a menu (as during a print preview) the strip goes and the
  // client area stays where it was; it comes back with the menu.
  HMENU menu = frame_.SetMenu(nullptr);
  Settle();
  RECT now = geometry();
  EXPECT_EQ(now.top, 60);
  EXPECT_EQ(now.bottom - now.top, 200);
  frame_.SetMenu(menu);
  Settle();
  now = geometry();
  EXPECT_EQ(now.top, 40);
  EXPECT_EQ(now.bottom - now.top, 220);
  frame_.GetClientRect(&client);
  EXPECT_EQ(client.bottom, 200);
  RECT r;
  frame_.GetWindowRect(&r);
  EXPECT_EQ(r.top, 60);
}

TEST_F(X11Menus, ClicksOpenThePopUpAndChooseOnlyEnabledItemsOnce) {
  RECT r;
  frame_.GetWindowRect(&r);
  size_t popupsOpen = 0, popupsAfterGray = 0;
  UINT grayState = 0;
  frame_.steps = {
      [&] {
        ClickAt(BarItem(0));
        return true;
      },
      [&] {
        popupsOpen = Popups().size();
        if (popupsOpen == 0) return false;
        grayState = GetMenuState(frame_.GetMenu(), 102, MF_BYCOMMAND);
        ClickAt(POINT{r.left + 30, FileRowY(r.top, 2)});  // Gray: nothing happens
        return true;
      },
      [&] {
        popupsAfterGray = Popups().size();
        ClickAt(POINT{r.left + 30, FileRowY(r.top, 0)});  // Open
        return true;
      },
      [&] { return !frame_.commands.empty() && Popups().empty(); },
  };
  frame_.Run();
  EXPECT_FALSE(frame_.overran);
  EXPECT_EQ(popupsOpen, 1u);
  EXPECT_EQ(grayState & MF_GRAYED, static_cast<UINT>(MF_GRAYED));  // the update handler ran first
  ASSERT_FALSE(frame_.prepared.empty());
  EXPECT_EQ(frame_.prepared.front(), GetSubMenu(frame_.GetMenu(), 0));
  EXPECT_EQ(popupsAfterGray, 1u);
  EXPECT_EQ(frame_.commands, (std::vector<UINT>{101}));
}

TEST_F(X11Menus, KeysMoveThroughTheBarAndItsPopUpsAndEscapeCloses) {
  size_t afterEscape = 99, afterSecondEscape = 99, subOpen = 0;
  frame_.steps = {
      // Alt with a mnemonic opens that pop-up at its first item.
      [&] {
        Key(XK_Alt_L, true);
        Tap(XK_e);
        Key(XK_Alt_L, false);
        XSync(test_, False);
        return true;
      },
      [&] {
        if (Popups().empty()) return false;
        Press({XK_Down, XK_Return});  // Check
        return true;
      },
      [&] {
        if (frame_.commands.size() < 1 || !Popups().empty()) return false;
        Press({XK_F10});  // enters the bar
        return true;
      },
      [&] {
        // Right and Left move along the bar; Down opens File at Open.
        Press({XK_Right, XK_Left, XK_Down});
        return true;
      },
      [&] {
        if (Popups().empty()) return false;
        // Two Downs pass the separator to Gray and on to More, Right opens
        // its sub-menu.
        Press({XK_Down, XK_Down, XK_Right});
        return true;
      },
      [&] {
        subOpen = Popups().size();
        if (subOpen < 2) return false;
        Press({XK_Return});  // Deep
        return true;
      },
      [&] {
        if (frame_.commands.size() < 2 || !Popups().empty()) return false;
        ClickAt(BarItem(1));
        return true;
      },
      [&] {
        if (Popups().empty()) return false;
        Press({XK_Escape});
        return true;
      },
      [&] {
        afterEscape = Popups().size();
        Press({XK_Escape});
        return true;
      },
      [&] {
        afterSecondEscape = Popups().size();
        // The menus are left: a key reaches the window again.
        return true;
      },
  };
  frame_.Run();
  EXPECT_FALSE(frame_.overran);
  EXPECT_EQ(frame_.commands, (std::vector<UINT>{112, 103}));
  EXPECT_EQ(subOpen, 2u);
  EXPECT_EQ(afterEscape, 0u);
  EXPECT_EQ(afterSecondEscape, 0u);
}

// The owner hears of each item highlighted while the menus are open, and
// of their close, which a frame's message pane shows.
TEST_F(X11Menus, TheOwnerHearsOfTheItemsHighlightedAndOfTheClose) {
  CStatusBar status;
  ASSERT_TRUE(status.Create(&frame_));
  const UINT panes[] = {ID_SEPARATOR};
  ASSERT_TRUE(status.SetIndicators(panes, 1));
  std::string whileOpen;
  frame_.steps = {
      [&] {
        Press({XK_F10, XK_Down});  // File opens at Open
        return true;
      },
      [&] {
        if (Popups().empty()) return false;
        Press({XK_Down, XK_Down});  // past the separator to Gray, then More
        return true;
      },
      [&] {
        whileOpen = status.GetPaneText(0);
        Press({XK_Escape, XK_Escape});
        return true;
      },
      [&] { return Popups().empty(); },
  };
  frame_.Run();
  EXPECT_FALSE(frame_.overran);
  using Selected = std::vector<std::pair<UINT, UINT>>;
  EXPECT_EQ(frame_.selected, (Selected{{101, 0}, {102, MF_GRAYED}, {3, MF_POPUP}, {0, 0xFFFF}}));
  EXPECT_EQ(whileOpen, "") << "More, a pop-up, has no prompt";
  EXPECT_EQ(status.GetPaneText(0), AfxLoadFrameworkString(AFX_IDS_IDLEMESSAGE)) << "closed: the idle text";
  EXPECT_FALSE(status.GetPaneText(0).empty());
}

TEST_F(X11Menus, TrackPopupMenuShowsTheMenuAndAnswersAsItsFlagsSay) {
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 121, "&Cut");
  AppendMenuA(popup, MF_STRING, 122, "&Paste");
  AppendMenuA(popup, MF_STRING, 123, "&Delete");
  frame_.grayed = 122;
  std::vector<BOOL> answers;
  UINT flags = 0;
  frame_.onApp = [&] { answers.push_back(TrackPopupMenu(popup, flags, 100, 150, 0, frame_.GetSafeHwnd(), nullptr)); };
  auto start = [&](UINT f) {
    return [&, f] {
      flags = f;
      PostMessageA(frame_.GetSafeHwnd(), kTrackMessage, 0, 0);
      return true;
    };
  };
  auto shown = [&] { return !Popups().empty(); };
  const size_t none = static_cast<size_t>(-1);
  size_t answered = none;
  auto answeredAt = [&](size_t n) {
    return [&, n] {
      if (answers.size() < n) return false;
      answered = n;
      return true;
    };
  };
  frame_.steps = {
      // With TPM_RETURNCMD: Enter on the item the update handler grayed
      // does nothing; on the next one its id comes back and nothing is sent.
      start(TPM_RETURNCMD),
      shown,
      [&] {
        Press({XK_Down, XK_Down, XK_Return, XK_Down, XK_Return});
        return true;
      },
      answeredAt(1),
      // Without: a click on an item sends it; a click outside dismisses.
      start(0),
      shown,
      [&] {
        ClickAt(POINT{130, 150 + 2 + 10});  // Cut
        return true;
      },
      answeredAt(2),
      start(TPM_RETURNCMD),
      shown,
      [&] {
        ClickAt(POINT{600, 500});
        return true;
      },
      answeredAt(3),
  };
  frame_.Run();
  DestroyMenu(popup);
  EXPECT_FALSE(frame_.overran);
  EXPECT_EQ(answered, 3u);
  EXPECT_EQ(answers, (std::vector<BOOL>{123, TRUE, 0}));
  EXPECT_EQ(frame_.commands, (std::vector<UINT>{121}));
  EXPECT_EQ(frame_.prepared.size(), 3u);
}

TEST_F(X11Menus, APopUpShowsChecksMnemonicsGrayedItemsAndAcceleratorsAtTheRight) {
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING | MF_CHECKED, 131, "&Ab\tCtrl+B");
  AppendMenuA(popup, MF_STRING, 132, "Ab\tCtrl+B");
  AppendMenuA(popup, MF_STRING, 133, "&Faint");
  frame_.grayed = 133;
  frame_.onApp = [&] { TrackPopupMenu(popup, TPM_RETURNCMD, 100, 150, 0, nullptr, nullptr); };
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  frame_.steps = {
      [&] {
        XTestFakeMotionEvent(test_, -1, 700, 550, CurrentTime);  // away from where it opens
        XSync(test_, False);
        return true;
      },
      [&] {
        // Owned by no window: a pop-up of nobody's opens nothing.
        PostMessageA(frame_.GetSafeHwnd(), kTrackMessage, 0, 0);
        return true;
      },
      [&] { return Popups().empty(); },
      [&] {
        frame_.onApp = [&] { TrackPopupMenu(popup, TPM_RETURNCMD, 100, 150, 0, frame_.GetSafeHwnd(), nullptr); };
        PostMessageA(frame_.GetSafeHwnd(), kTrackMessage, 0, 0);
        return true;
      },
      [&] {
        const std::vector<Window> shown = Popups();
        if (shown.size() != 1) return false;
        XSync(test_, False);
        PlatformSyncDisplay();
        XSync(test_, False);
        XWindowAttributes a;
        XGetWindowAttributes(test_, shown[0], &a);
        width = a.width;
        height = a.height;
        XImage* image = XGetImage(test_, shown[0], 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        for (int y = 0; y < a.height; ++y)
          for (int x = 0; x < a.width; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
        XDestroyImage(image);
        Press({XK_Escape});
        return true;
      },
  };
  frame_.Run();
  DestroyMenu(popup);
  EXPECT_FALSE(frame_.overran);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
  ASSERT_GE(height, 2 + 3 * 20);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; };
  auto darkest = [](uint32_t p) { return std::min({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}); };
  auto dark = [&](uint32_t p) { return darkest(p) < 90; };
  const int row0 = 2, row1 = 22, row2 = 42;
  int checkInk = 0, checkInkUnchecked = 0, rightmostAccelerator = -1;
  std::vector<int> differingRows;
  for (int y = 0; y < 20; ++y) {
    bool differs = false;
    for (int x = 2; x < width - 2; ++x) {
      const uint32_t a = at(x, row0 + y), b = at(x, row1 + y);
      if (x < 22) {
        checkInk += dark(a);
        checkInkUnchecked += dark(b);
      } else if (a != b) {
        differs = true;
        EXPECT_EQ(a, 0u) << "x " << x << " y " << y;  // the underline is black
        EXPECT_LT(x, width / 2);                          // under the label, not the accelerator
      }
      if (dark(b)) rightmostAccelerator = std::max(rightmostAccelerator, x);
    }
    if (differs) differingRows.push_back(y);
  }
  EXPECT_GT(checkInk, 5);
  EXPECT_EQ(checkInkUnchecked, 0);
  EXPECT_EQ(differingRows.size(), 1u);  // the mnemonic's underline, one pixel high
  // The accelerator ends where the sub-menu arrow's room begins.
  EXPECT_GT(rightmostAccelerator, width - 2 - 18 - 8);
  EXPECT_LT(rightmostAccelerator, width - 2 - 18);
  // The grayed item: grey ink, nothing black.
  uint32_t minimum = 255;
  for (int y = row2; y < row2 + 20; ++y)
    for (int x = 2; x < width - 2; ++x) minimum = std::min(minimum, darkest(at(x, y)));
  EXPECT_GE(minimum, 100u);
  EXPECT_LT(minimum, 180u);
}

TEST_F(X11Menus, AWindowClosingEndsTheMenusFirst) {
  Patterned other;
  ASSERT_TRUE(other.Create("Frame", "other", WS_VISIBLE, RECT{500, 300, 600, 380}, nullptr, 0));
  bool closedAfterMenus = false;
  frame_.steps = {
      [&] {
        ClickAt(BarItem(0));
        return true;
      },
      [&] {
        if (Popups().empty()) return false;
        PostMessageA(other.GetSafeHwnd(), WM_CLOSE, 0, 0);
        return true;
      },
      [&] {
        if (IsWindow(other.GetSafeHwnd())) return false;
        closedAfterMenus = Popups().empty() && GetCapture() == nullptr;
        return true;
      },
  };
  frame_.Run();
  EXPECT_FALSE(frame_.overran);
  EXPECT_TRUE(closedAfterMenus);
  EXPECT_TRUE(frame_.commands.empty());
}

namespace {

// A window whose posted message runs a step inside a modal loop.
class X11Step : public CWnd {
 public:
  std::function<void()> m_step;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER + 5 && m_step) {
      m_step();
      return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
  }
};

}  // namespace

// With the display open the file dialog is the display's own window, over
// the folder, taking the name typed into its field.
TEST_F(X11, TheFileDialogIsAWindowOfTheDisplay) {
  testsupport::TempFolder folder("X11FileDialog-");
  ASSERT_TRUE(folder.ok());
  for (const char* name : {"a.kql", "b.kql", "c.txt", "\xE4\xB8\xAD\xE6\x96\x87.kql"}) std::ofstream(folder.Path(name)) << "x";
  ASSERT_EQ(mkdir(folder.Path("sub").c_str(), 0700), 0);
  X11Step helper;
  ASSERT_TRUE(helper.Create("Helper", "", 0, RECT{0, 0, 1, 1}, nullptr, 0));
  bool onTheDisplay = false;
  helper.m_step = [&] {
    CWnd* field = CWnd::GetFocus();
    if (field == nullptr || field->GetParent() == nullptr) return;
    CWnd* dialog = field->GetParent();
    Settle();
    onTheDisplay = dialog->IsWindowVisible() && PlatformDisplayWindowId(dialog->GetSafeHwnd()) != 0 &&
                   Differences(dialog->GetSafeHwnd()) == 0;
    if (const char* dir = std::getenv("MONGOL_INTERACTIVE_PNG"))
      PlatformWriteComposedPng(dialog->GetSafeHwnd(), (std::string(dir) + "/filedialog-x11.png").c_str());
    PostMessage(field->GetSafeHwnd(), WM_CHAR, 'a', 1);
    PostMessage(field->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 1);
  };
  PostMessage(helper.GetSafeHwnd(), WM_USER + 5, 0, 0);
  CFileDialog dialog(TRUE, "kql", "*.kql", OFN_HIDEREADONLY, "Tessin (*.kql)|*.kql|All (*.*)|*.*||", nullptr);
  dialog.m_ofn.lpstrInitialDir = folder.path().c_str();
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName(), folder.Path("a.kql"));
  EXPECT_TRUE(onTheDisplay);
  helper.DestroyWindow();
}
