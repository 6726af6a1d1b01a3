// Window messages through message maps, Default, registered messages, the
// focus, cursors, erasing at paint time, the combo box and the string list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/msgloop.h"
#include "platform/paint.h"
#include "platform/strarray.h"

namespace {

UINT g_registered = 0;  // a module variable, filled in only after the map was made

// A window that logs what reached its handlers; its base logs what went on
// to DefWindowProc.
class Base : public CWnd {
 public:
  std::vector<std::string> log;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    log.push_back("def " + std::to_string(message));
    return CWnd::DefWindowProc(message, wParam, lParam);
  }
};

class Logged : public Base {
 public:
  BOOL passOn = FALSE;  // handlers call Default
  void OnSetFocus(CWnd* old) {
    log.push_back(std::string("setfocus ") + (old ? "w" : "0"));
    if (passOn) CWnd::OnSetFocus(old);
  }
  void OnKillFocus(CWnd* next) {
    log.push_back(std::string("killfocus ") + (next ? "w" : "0") + (GetFocus() ? " has" : " none"));
  }
  void OnSize(UINT type, int cx, int cy) override {
    log.push_back("size " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
  }
  BOOL OnSetCursor(CWnd* w, UINT hit, UINT message) {
    log.push_back("cursor " + std::string(w == this ? "self " : "other ") + std::to_string(hit) + " " +
                  std::to_string(message));
    return passOn ? CWnd::OnSetCursor(w, hit, message) : TRUE;
  }
  BOOL OnEraseBkgnd(CDC* dc) {
    log.push_back(std::string("erase ") + (dc && dc->GetSafeHdc() ? "dc" : "nodc"));
    return passOn ? CWnd::OnEraseBkgnd(dc) : TRUE;
  }
  void OnKeyDown(UINT key, UINT repeat, UINT flags) {
    log.push_back("key " + std::to_string(key) + " " + std::to_string(repeat) + " " + std::to_string(flags));
  }
  void OnChar(UINT code, UINT repeat, UINT) { log.push_back("char " + std::to_string(code) + " " + std::to_string(repeat)); }
  void OnLButtonDown(UINT flags, POINT p) {
    log.push_back("down " + std::to_string(flags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void OnMouseMove(UINT, POINT p) { log.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y)); }
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    log.push_back("vscroll " + std::to_string(code) + " " + std::to_string(pos) + (bar ? " bar" : " own"));
  }
  LRESULT OnRegistered(WPARAM w, LPARAM l) {
    log.push_back("registered " + std::to_string(w) + " " + std::to_string(l));
    return 77;
  }
  LRESULT OnUser(WPARAM, LPARAM) { return static_cast<LRESULT>(Default()); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Logged, Base)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_SETCURSOR()
ON_WM_ERASEBKGND()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_VSCROLL()
ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
ON_MESSAGE(WM_USER + 1, OnUser)
END_MESSAGE_MAP()

const RECT kRect{0, 0, 40, 30};

class WindowMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    ::SetFocus(nullptr);
    ASSERT_TRUE(a.Create("Test", "a", WS_VISIBLE, kRect, nullptr, 1));
    ASSERT_TRUE(b.Create("Test", "b", WS_VISIBLE, kRect, nullptr, 2));
    a.log.clear();
    b.log.clear();
  }
  void TearDown() override { ::SetFocus(nullptr); }
  Logged a, b;
};

}  // namespace

TEST_F(WindowMessages, MapEntriesReachTheirHandlersWithTheirArguments) {
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string logged;
  };
  CScrollBar bar;
  ASSERT_TRUE(bar.Create("ScrollBar", "", WS_CHILD, kRect, &a, 9));
  const Case cases[] = {
      {WM_SIZE, 0, MAKELONG(12, 34), "size 0 12x34"},  // CWnd's own entry, to the override
      {WM_KEYDOWN, 0x25, MAKELONG(3, 0x14B), "key 37 3 331"},
      {WM_CHAR, 'x', 1, "char 120 1"},
      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(-5, 7), "down 1 -5,7"},  // coordinates are signed
      {WM_MOUSEMOVE, 0, MAKELONG(3, 4), "move 3,4"},
      {WM_VSCROLL, MAKELONG(5, 200), reinterpret_cast<LPARAM>(bar.GetSafeHwnd()), "vscroll 5 200 bar"},
      {WM_VSCROLL, 1, 0, "vscroll 1 0 own"},
      {WM_SETCURSOR, reinterpret_cast<WPARAM>(a.GetSafeHwnd()), MAKELONG(HTCLIENT, WM_MOUSEMOVE),
       "cursor self 1 512"},
  };
  for (const Case& c : cases) {
    a.log.clear();
    a.SendMessage(c.message, c.wParam, c.lParam);
    EXPECT_EQ(a.log, std::vector<std::string>{c.logged}) << c.message;
  }
  // Without an entry: DefWindowProc.
  a.log.clear();
  EXPECT_EQ(a.SendMessage(WM_KEYUP, 1, 0), 0);
  EXPECT_EQ(a.log, std::vector<std::string>{"def 257"});
}

TEST_F(WindowMessages, DefaultPassesOnTheMessageInHandOnlyInsideItsDispatch) {
  // Inside: the handler's Default reaches DefWindowProc with the same message.
  a.SendMessage(WM_USER + 1, 5, 6);
  EXPECT_EQ(a.log, std::vector<std::string>{"def 1025"});
  // Outside any dispatch, and from another window's dispatch: nothing.
  a.log.clear();
  EXPECT_EQ(a.Default(), 0);
  EXPECT_EQ(a.OnUser(0, 0), 0);
  EXPECT_TRUE(a.log.empty());
  // A handler of a message with an entry passes it on the same way.
  a.passOn = TRUE;
  a.SendMessage(WM_ERASEBKGND, 0, 0);
  EXPECT_EQ(a.log, (std::vector<std::string>{"erase nodc", "def 20"}));
}

TEST_F(WindowMessages, RegisteredMessagesOneNumberPerNameCaseIgnored) {
  const UINT first = RegisterWindowMessage("PlatformTestMessageOne");
  EXPECT_GE(first, 0xC000u);
  EXPECT_LE(first, 0xFFFFu);
  EXPECT_EQ(RegisterWindowMessage("platformtestmessageONE"), first);
  const UINT second = RegisterWindowMessage("PlatformTestMessageTwo");
  EXPECT_NE(second, first);
  EXPECT_GE(second, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  // The second byte of a double-byte character is not a letter: these differ.
  EXPECT_NE(RegisterWindowMessage("\xB0\x41msg"), RegisterWindowMessage("\xB0\x61msg"));

  // The map entry reads the variable at dispatch time.
  EXPECT_EQ(a.SendMessage(first, 1, 2), 0);  // variable still 0: matches nothing
  EXPECT_EQ(a.log, std::vector<std::string>{"def " + std::to_string(first)});
  g_registered = first;
  a.log.clear();
  EXPECT_EQ(::SendMessage(a.GetSafeHwnd(), first, 1, 2), 77);
  EXPECT_EQ(a.log, std::vector<std::string>{"registered 1 2"});
  g_registered = 0;
}

TEST_F(WindowMessages, SendingByHandleOnlyToLiveWindows) {
  HWND gone;
  {
    Logged c;
    ASSERT_TRUE(c.Create("Test", "", 0, kRect, nullptr, 3));
    gone = c.GetSafeHwnd();
    EXPECT_TRUE(IsWindow(gone));
  }
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(IsWindow(nullptr));
  EXPECT_EQ(::SendMessage(gone, WM_USER + 1), 0);
  EXPECT_FALSE(::SetWindowText(gone, "x"));
  EXPECT_TRUE(::SetWindowText(a.GetSafeHwnd(), "new"));
  EXPECT_EQ(a.GetWindowText(), "new");
  EXPECT_FALSE(IsZoomed(a.GetSafeHwnd()));
  a.ModifyStyle(0, WS_MAXIMIZE);
  EXPECT_TRUE(a.IsZoomed());
  EXPECT_TRUE(IsZoomed(a.GetSafeHwnd()));
}

TEST_F(WindowMessages, FocusMovesWithKillThenSetInOrder) {
  EXPECT_EQ(a.SetFocus(), nullptr);
  EXPECT_EQ(CWnd::GetFocus(), &a);
  EXPECT_EQ(a.log, std::vector<std::string>{"setfocus 0"});
  a.log.clear();
  // Again to the same window: nothing.
  EXPECT_EQ(a.SetFocus(), &a);
  EXPECT_TRUE(a.log.empty());
  // To the other: the first loses it (with no window holding it meanwhile).
  EXPECT_EQ(b.SetFocus(), &a);
  EXPECT_EQ(a.log, std::vector<std::string>{"killfocus w none"});
  EXPECT_EQ(b.log, std::vector<std::string>{"setfocus w"});
  // To none, and to a window that does not exist.
  b.log.clear();
  EXPECT_EQ(::SetFocus(nullptr), b.GetSafeHwnd());
  EXPECT_EQ(b.log, std::vector<std::string>{"killfocus 0 none"});
  CWnd never;
  EXPECT_EQ(never.SetFocus(), nullptr);
  EXPECT_EQ(::GetFocus(), nullptr);
  // A destroyed window gives up the focus.
  b.SetFocus();
  b.log.clear();
  b.DestroyWindow();
  EXPECT_EQ(b.log, (std::vector<std::string>{"killfocus 0 none", "def 2"}));
  EXPECT_EQ(::GetFocus(), nullptr);
}

TEST_F(WindowMessages, CursorsStandardAndOfAModule) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW), beam = LoadCursor(nullptr, IDC_IBEAM);
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(beam, nullptr);
  EXPECT_NE(arrow, beam);
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(4401)), nullptr);  // no standard cursor by that number

  const HINSTANCE module = PLATFORM_THIS_MODULE();
  EXPECT_EQ(LoadCursor(module, MAKEINTRESOURCE(4401)), nullptr);  // not registered yet
  BYTE bits[4 * 32] = {};
  bits[0] = 0x80;
  const PlatformCursorResource res{4401, 32, 32, POINT{10, 10}, bits, bits};
  PlatformRegisterCursor(module, &res);
  HCURSOR own = LoadCursor(module, MAKEINTRESOURCE(4401));
  ASSERT_NE(own, nullptr);
  PlatformCursorInfo info;
  ASSERT_TRUE(PlatformGetCursorInfo(own, &info));
  EXPECT_EQ(info.module, module);
  EXPECT_EQ(info.id, 4401u);
  EXPECT_EQ(info.width, 32);
  EXPECT_EQ(info.height, 32);
  EXPECT_EQ(info.hotSpot.x, 10);
  EXPECT_EQ(info.hotSpot.y, 10);
  EXPECT_EQ(info.andMask.size(), sizeof bits);
  EXPECT_EQ(info.andMask[0], 0x80);
  EXPECT_FALSE(PlatformGetCursorInfo(nullptr, &info));

  SetCursor(nullptr);
  EXPECT_EQ(SetCursor(own), nullptr);
  EXPECT_EQ(GetCursor(), own);
  EXPECT_EQ(SetCursor(beam), own);

  // Default processing of WM_SETCURSOR: the parent decides first, else the arrow.
  Logged child;
  ASSERT_TRUE(child.Create("Test", "", WS_CHILD | WS_VISIBLE, kRect, &a, 5));
  child.passOn = TRUE;
  a.passOn = FALSE;  // the parent answers TRUE
  child.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(child.GetSafeHwnd()), MAKELONG(HTCLIENT, 0));
  EXPECT_EQ(GetCursor(), beam);
  EXPECT_EQ(a.log, std::vector<std::string>{"cursor other 1 0"});
  a.passOn = TRUE;
  child.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(child.GetSafeHwnd()), MAKELONG(HTVSCROLL, 0));
  EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(WindowMessages, AnErasingInvalidationSendsEraseBackgroundAtThePaint) {
  struct Case {
    BOOL erase;
    BOOL handlerErases;
    std::vector<std::string> logged;
    BOOL fEraseLeft;
  };
  const Case cases[] = {
      {TRUE, TRUE, {"erase dc"}, FALSE},
      {TRUE, FALSE, {"erase dc", "def 20"}, TRUE},  // passed on: nobody erased
      {FALSE, TRUE, {}, FALSE},
  };
  for (const Case& c : cases) {
    ValidateRect(a.GetSafeHwnd(), nullptr);
    a.passOn = !c.handlerErases;
    a.log.clear();
    a.InvalidateRect(nullptr, c.erase);
    PAINTSTRUCT ps;
    ASSERT_NE(BeginPaint(a.GetSafeHwnd(), &ps), nullptr);
    EXPECT_EQ(a.log, c.logged) << c.erase << c.handlerErases;
    EXPECT_EQ(ps.fErase, c.fEraseLeft);
    EndPaint(a.GetSafeHwnd(), &ps);
  }
}

TEST(ComboBox, ResetAddAndText) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create("ComboBox", "", WS_VISIBLE, kRect, nullptr, 1000));
  EXPECT_EQ(combo.AddString("one"), 0);
  EXPECT_EQ(::SendMessage(combo.GetSafeHwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("\xD6\xD0")), 1);
  EXPECT_EQ(combo.AddString(nullptr), CB_ERR);
  EXPECT_EQ(combo.GetCount(), 2);
  std::string text;
  EXPECT_EQ(combo.GetLBText(1, text), 2);
  EXPECT_EQ(text, "\xD6\xD0");
  EXPECT_EQ(combo.GetLBText(2, text), CB_ERR);
  char buffer[8];
  EXPECT_EQ(combo.SendMessage(CB_GETLBTEXTLEN, 0), 3);
  EXPECT_EQ(combo.SendMessage(CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_STREQ(buffer, "one");
  EXPECT_EQ(combo.SendMessage(CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(buffer)), CB_ERR);
  ::SendMessage(combo.GetSafeHwnd(), CB_RESETCONTENT);
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_TRUE(::SetWindowText(combo.GetSafeHwnd(), "typed"));
  EXPECT_EQ(combo.GetWindowText(), "typed");
}

TEST(StringList, PositionsAcrossInsertsAndRemovals) {
  CStringList list;
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.RemoveHead(), "");
  list.AddTail("b");
  POSITION a = list.AddHead("a");
  list.AddTail("c");
  list.AddTail("b");
  EXPECT_EQ(list.GetCount(), 4);
  std::vector<std::string> seen;
  for (POSITION p = list.GetHeadPosition(); p != nullptr;) seen.push_back(list.GetNext(p));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "b"}));
  POSITION firstB = list.Find("b");
  POSITION secondB = list.Find("b", firstB);
  EXPECT_NE(secondB, nullptr);
  EXPECT_EQ(list.Find("b", secondB), nullptr);
  list.RemoveAt(firstB);
  EXPECT_EQ(list.GetAt(a), "a");  // other positions stay valid
  list.SetAt(secondB, "z");
  EXPECT_EQ(list.RemoveTail(), "z");
  EXPECT_EQ(list.GetTail(), "c");
  CStringList copy = list;
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(copy.GetCount(), 2);
  seen.clear();
  for (POSITION p = copy.GetTailPosition(); p != nullptr;) seen.push_back(copy.GetPrev(p));
  EXPECT_EQ(seen, (std::vector<std::string>{"c", "a"}));
}

namespace {

// A window that logs the context menus, wheels and menu selections it is
// sent (as "<name> <message> <wParam> <x>,<y>", wParam named "child" for
// the child's handle) and passes them on to the default procedure.
class Asked : public CWnd {
 public:
  std::string name;
  std::vector<std::string>* log = nullptr;
  HWND child = nullptr;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CONTEXTMENU || message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) {
      const std::string w = reinterpret_cast<HWND>(wParam) == child ? "child" : std::to_string(wParam);
      log->push_back(name + " " + std::to_string(message) + " " + w + " " +
                     std::to_string(static_cast<SHORT>(LOWORD(lParam))) + "," +
                     std::to_string(static_cast<SHORT>(HIWORD(lParam))));
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

// What a window does not handle itself: the right button's release and the
// menu key (or Shift+F10) ask for its context menu, at the screen point or
// at (-1, -1) from the keyboard; a context menu or a wheel turn no child
// handles goes up to its parent, and no further than a top-level window.
TEST(DefaultProcedure, AsksForTheContextMenuAndPassesMenusAndWheelsUp) {
  std::vector<std::string> log;
  Asked top, child;
  top.name = "top";
  child.name = "child";
  top.log = child.log = &log;
  ASSERT_TRUE(top.Create("Test", "top", WS_VISIBLE, RECT{100, 50, 400, 300}, nullptr, 0));
  ASSERT_TRUE(child.Create("Test", "", WS_CHILD | WS_VISIBLE, RECT{20, 10, 120, 90}, &top, 1));
  top.child = child.child = child.GetSafeHwnd();
  const std::string context = std::to_string(WM_CONTEXTMENU), wheel = std::to_string(WM_MOUSEWHEEL),
                    hwheel = std::to_string(WM_MOUSEHWHEEL);
  const WPARAM up = static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(MK_CONTROL, WHEEL_DELTA)));
  const std::string upText = std::to_string(up);
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool shift, ctrl;
    std::vector<std::string> log;
  } cases[] = {
      {"right button up", WM_RBUTTONUP, 0, MAKELONG(5, 7), false, false,
       {"child " + context + " child 125,67", "top " + context + " child 125,67"}},
      {"menu key", WM_KEYDOWN, VK_APPS, 1, false, false,
       {"child " + context + " child -1,-1", "top " + context + " child -1,-1"}},
      {"Shift+F10", WM_KEYDOWN, VK_F1 + 9, 1, true, false,
       {"child " + context + " child -1,-1", "top " + context + " child -1,-1"}},
      {"F10", WM_KEYDOWN, VK_F1 + 9, 1, false, false, {}},
      {"Ctrl+Shift+F10", WM_KEYDOWN, VK_F1 + 9, 1, true, true, {}},
      {"another key", WM_KEYDOWN, 'A', 1, false, false, {}},
      {"wheel", WM_MOUSEWHEEL, up, MAKELONG(130, 70), false, false,
       {"child " + wheel + " " + upText + " 130,70", "top " + wheel + " " + upText + " 130,70"}},
      {"horizontal wheel", WM_MOUSEHWHEEL, up, MAKELONG(130, 70), false, false,
       {"child " + hwheel + " " + upText + " 130,70", "top " + hwheel + " " + upText + " 130,70"}},
  };
  for (const Case& c : cases) {
    log.clear();
    PlatformSetKeyState(VK_SHIFT, c.shift);
    PlatformSetKeyState(VK_CONTROL, c.ctrl);
    child.SendMessage(c.message, c.wParam, c.lParam);
    PlatformReleaseAllKeys();
    EXPECT_EQ(log, c.log) << c.what;
  }
  // The top-level window asks for its own menu and keeps it.
  log.clear();
  top.SendMessage(WM_RBUTTONUP, 0, MAKELONG(1, 2));
  EXPECT_EQ(log, std::vector<std::string>{"top " + context + " " +
                                          std::to_string(reinterpret_cast<WPARAM>(top.GetSafeHwnd())) + " 101,52"});
}
