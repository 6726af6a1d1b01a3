// The message loop, headless: posted messages, WM_PAINT and WM_TIMER from the
// loop on the test clock, key translation, committed text, the capture,
// closing, composed pixels, and the key symbol table.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "loopstate.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/file.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "platform/msgloop.h"
#include "platform/paint.h"
#include "testing/TempFolder.h"
#include "x11keys.h"

namespace {

// A window that logs the messages dispatched to it.
class LogWnd : public CWnd {
 public:
  // Every logged message, stamped with the tick count when it arrived; the point and the last
  // field stay zero.
  std::vector<MSG> got;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Creation, destruction, focus and painting traffic is left out, so the tests compare only the
    // messages they caused themselves.
    if (message != WM_PAINT && message != WM_ERASEBKGND && message != WM_CREATE && message != WM_DESTROY &&
        message != WM_SETFOCUS && message != WM_KILLFOCUS)
      got.push_back(MSG{GetSafeHwnd(), message, wParam, lParam, GetTickCount(), POINT{0, 0}, 0});
    // Passing every message on to the base keeps default handling, such as closing and painting,
    // working.
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A window that paints itself in one colour.
class Painted : public CWnd {
 public:
  COLORREF color = RGB(255, 0, 0);
  int paints = 0;
  // The count lets tests tell whether, and how often, the loop painted this window.
  void OnPaint() override {
    ++paints;
    CPaintDC dc(this);
    // A rectangle far larger than any test window; the paint DC cuts it down to what needs
    // painting.
    RECT all{0, 0, 4000, 4000};
    CBrush brush(color);
    dc.FillRect(&all, &brush);
  }
};

class MessageLoop : public ::testing::Test {
 protected:
  // Resetting before and after each test keeps what one test leaves in the loop from reaching the
  // next.
  void SetUp() override { PlatformResetMessageLoop(); }
  void TearDown() override { PlatformResetMessageLoop(); }

  // Dispatches every message there is without waiting.
  static int Drain() {
    // Returns how many messages were dispatched. A WM_QUIT ends the drain; it is removed from the
    // queue but neither dispatched nor counted.
    int n = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      ++n;
    }
    return n;
  }

  // An ASSERT inside a void helper returns only from the helper, so a failed Create marks the test
  // failed but the caller carries on.
  static void Make(CWnd& w, DWORD style = WS_VISIBLE, CWnd* parent = nullptr, RECT r = RECT{0, 0, 40, 30}) {
    ASSERT_TRUE(w.Create("Test", "w", style, r, parent, 1));
  }
};

TEST_F(MessageLoop, PostedMessagesComeInOrderThroughTheirFiltersAndQuitComesAfterThem) {
  LogWnd a, b;
  Make(a, 0);
  Make(b, 0);
  ASSERT_TRUE(PostMessage(a.GetSafeHwnd(), WM_USER + 1, 1, 2));
  ASSERT_TRUE(PostMessage(b.GetSafeHwnd(), WM_USER + 2));
  ASSERT_TRUE(PostMessage(a.GetSafeHwnd(), WM_USER + 3));
  PostQuitMessage(7);
  MSG msg;
  // A window's filter and a range pick their messages out of the order.
  ASSERT_TRUE(PeekMessage(&msg, b.GetSafeHwnd(), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
  // Two remain, both a's; the pending quit is not counted among queued messages.
  EXPECT_EQ(PlatformQueuedMessageCount(), 2);
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_EQ(msg.lParam, 2);
  DispatchMessage(&msg);
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
  // GetMessage returns FALSE for WM_QUIT, only after the posted messages are gone, and hands over
  // the exit code in wParam.
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  // Only the dispatched message reached a. The one taken by GetMessage and never dispatched did
  // not.
  ASSERT_EQ(a.got.size(), 1u);
  EXPECT_EQ(a.got[0].message, static_cast<UINT>(WM_USER + 1));
  // Taken once: nothing is left.
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoop, MessagesForWindowsThatWentAreDropped) {
  LogWnd kept;
  Make(kept, 0);
  auto* gone = new LogWnd;
  Make(*gone, 0);
  const HWND h = gone->GetSafeHwnd();
  PostMessage(h, WM_USER);
  PostMessage(kept.GetSafeHwnd(), WM_USER + 1);
  // A timer on the window about to go, to show that it is dropped together with the window.
  SetTimer(h, 5, 10, nullptr);
  delete gone;
  EXPECT_FALSE(PostMessage(h, WM_USER));
  EXPECT_EQ(SetTimer(h, 5, 10, nullptr), 0u);
  // Only kept's message is left; the one posted to gone was dropped when the window was deleted.
  EXPECT_EQ(PlatformQueuedMessageCount(), 1);
  // A message taken before its window went does nothing when dispatched.
  MSG stale{h, WM_USER, 0, 0, 0, POINT{0, 0}, 0};
  EXPECT_EQ(DispatchMessage(&stale), 0);
  PlatformTestClock clock;
  clock.Advance(100);
  // After 100 ms the dead window's 10 ms timer would be due, so a count of 1 shows the timer went
  // with its window.
  EXPECT_EQ(Drain(), 1);
  EXPECT_EQ(kept.got.size(), 1u);
}

TEST_F(MessageLoop, TimersFireOnTheTestClockInTheOrderOfTheirTimes) {
  // Starting 256 ms before the 32-bit tick count wraps puts the wrap between the firings at 250
  // and 300 ms.
  PlatformTestClock clock(0xFFFFFF00u);  // the tick count wraps on the way
  LogWnd w;
  Make(w, 0);
  EXPECT_EQ(SetTimer(w.GetSafeHwnd(), 1, 100, nullptr), 1u);
  EXPECT_EQ(SetTimer(w.GetSafeHwnd(), 2, 250, nullptr), 2u);
  std::vector<std::pair<uint64_t, uintptr_t>> fired;
  MSG msg;
  // With nothing queued, GetMessage moves the test clock on to the next due timer, so Elapsed
  // reads the time each WM_TIMER fired.
  while (fired.size() < 6 && GetMessage(&msg, nullptr, 0, 0)) {
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    fired.emplace_back(clock.Elapsed(), msg.wParam);
    DispatchMessage(&msg);
  }
  const std::vector<std::pair<uint64_t, uintptr_t>> expected{{100, 1}, {200, 1}, {250, 2},
                                                             {300, 1}, {400, 1}, {500, 1}};
  // Timers at the same time come earliest-due first: 500 is timer 1's, timer 2's 500 follows.
  EXPECT_EQ(fired, expected);
  // Timer 2's firing at 500 ms arrives without the clock moving.
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 2u);
  EXPECT_EQ(clock.Elapsed(), 500u);
  EXPECT_EQ(w.got.size(), 6u);

  // Killed, a timer fires no more; setting it again starts it from now.
  EXPECT_TRUE(KillTimer(w.GetSafeHwnd(), 2));
  EXPECT_FALSE(KillTimer(w.GetSafeHwnd(), 2));
  // Setting timer 1 again with 30 ms replaces its pending firing at 600 ms. The next firing is at
  // 500 + 30 = 530, and the killed timer 2 adds none.
  SetTimer(w.GetSafeHwnd(), 1, 30, nullptr);
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_EQ(clock.Elapsed(), 530u);
}

// Times passed to OnTimerProc, in call order.
std::vector<DWORD> g_procTimes;
// A thread timer's procedure is called with no window. The time it receives is the tick count at
// firing, 40, 80 and 120 on a clock started at 0.
void OnTimerProc(HWND window, UINT message, uintptr_t, DWORD time) {
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
  g_procTimes.push_back(time);
}

TEST_F(MessageLoop, AThreadTimerGetsAnIdOfItsOwnAndCallsItsProcedure) {
  PlatformTestClock clock;
  g_procTimes.clear();
  // Id 0 with no window asks for a new id; the two calls must each get a different nonzero one.
  const uintptr_t a = SetTimer(nullptr, 0, 40, OnTimerProc);
  const uintptr_t b = SetTimer(nullptr, 0, 1000, nullptr);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  MSG msg;
  // Timer b, at 1000 ms, never comes due during these three firings of a; dispatching each firing
  // calls OnTimerProc.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, a);
    DispatchMessage(&msg);
  }
  EXPECT_EQ(g_procTimes, (std::vector<DWORD>{40, 80, 120}));
  EXPECT_TRUE(KillTimer(nullptr, a));
  EXPECT_TRUE(KillTimer(nullptr, b));
}

TEST_F(MessageLoop, TheLoopPaintsVisibleWindowsWaitingToBePaintedAndRunsTheApplication) {
  Painted shown, hidden;
  Make(shown);
  Make(hidden, 0);
  // The loop paints only visible windows, and each only once; hidden keeps its pending paint.
  EXPECT_EQ(Drain(), 1);  // one WM_PAINT: the hidden window waits
  EXPECT_EQ(shown.paints, 1);
  EXPECT_EQ(hidden.paints, 0);
  EXPECT_EQ(PlatformGetWindowPixels(shown.GetSafeHwnd()).At(5, 5), RGB(255, 0, 0));
  RECT r{0, 0, 4, 4};
  // Only the 4 by 4 corner becomes invalid, so the next paint turns just that corner blue.
  shown.InvalidateRect(&r);
  shown.color = RGB(0, 0, 255);
  // CWinApp::Run paints, then ends at the quit posted after the paint.
  PostQuitMessage(3);
  CWinApp app("loop");
  MSG msg;
  // A WM_PAINT is reported pending before Run starts, yet Run still returns at the quit before
  // painting.
  EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  EXPECT_EQ(app.Run(), 3);
  EXPECT_EQ(shown.paints, 1);  // quit came first: posted messages precede painting
  // One more pump, with the quit gone, performs the pending paint.
  EXPECT_TRUE(app.PumpMessage());
  EXPECT_EQ(shown.paints, 2);
  EXPECT_EQ(PlatformGetWindowPixels(shown.GetSafeHwnd()).At(1, 1), RGB(0, 0, 255));
  // Outside the invalidated corner, the clipped fill leaves the old red.
  EXPECT_EQ(PlatformGetWindowPixels(shown.GetSafeHwnd()).At(5, 5), RGB(255, 0, 0));
}

TEST_F(MessageLoop, KeyMessagesWithoutADisplayTranslateToCharacters) {
  struct Case {
    UINT message;
    UINT key;
    std::vector<int> held;
    UINT charMessage;  // 0: no character
    WPARAM code;
  } cases[] = {
      {WM_KEYDOWN, 'A', {}, WM_CHAR, 'a'},
      {WM_KEYDOWN, 'A', {VK_SHIFT}, WM_CHAR, 'A'},
      {WM_KEYDOWN, 'A', {VK_CONTROL}, WM_CHAR, 1},
      {WM_KEYDOWN, '7', {}, WM_CHAR, '7'},
      {WM_KEYDOWN, VK_RETURN, {}, WM_CHAR, '\r'},
      {WM_KEYDOWN, VK_BACK, {}, WM_CHAR, 8},
      {WM_KEYDOWN, VK_LEFT, {}, 0, 0},
      {WM_KEYDOWN, VK_DELETE, {}, 0, 0},
      {WM_SYSKEYDOWN, 'F', {VK_MENU}, WM_SYSCHAR, 'f'},
      {WM_KEYUP, 'A', {}, 0, 0},
  };
  LogWnd w;
  Make(w, 0);
  for (const Case& c : cases) {
    // Each case starts with no keys held, then holds only its own modifiers.
    PlatformReleaseAllKeys();
    for (int k : c.held) PlatformSetKeyState(k, TRUE);
    // An lParam of 1 is a repeat count of one.
    MSG key{w.GetSafeHwnd(), c.message, c.key, 1, 0, POINT{0, 0}, 0};
    // TranslateMessage returns TRUE for every key message, even those that produce no character.
    // The character it posts goes to the same window.
    EXPECT_TRUE(TranslateMessage(&key));
    MSG msg;
    const BOOL got = PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    SCOPED_TRACE(c.key);
    if (c.charMessage == 0) {
      EXPECT_FALSE(got);
    } else {
      ASSERT_TRUE(got);
      EXPECT_EQ(msg.message, c.charMessage);
      EXPECT_EQ(msg.wParam, c.code);
      EXPECT_EQ(msg.hwnd, w.GetSafeHwnd());
    }
  }
  PlatformReleaseAllKeys();
  MSG mouse{w.GetSafeHwnd(), WM_LBUTTONDOWN, 0, 0, 0, POINT{0, 0}, 0};
  // Messages that are not key messages are not translated.
  EXPECT_FALSE(TranslateMessage(&mouse));
}

// Messages of a commit, written m(essage) w(Param) l(Param); a beep is {0, 0, 0}.
struct CommitCase {
  // Shown through SCOPED_TRACE when a case fails.
  const char* name;
  // The committed text, as UTF-8.
  std::string utf8;
  std::vector<platform_loop::CharMessage> expected;
};

// Builds the lParam expected for such a character: IME_MONGOLIAN_CHAR, inner shifted into bits 8
// and up, bit 3 set, and the script ORed into the low bits. For example, Mongolian(0x20, 1) is
// IME_MONGOLIAN_CHAR | 0x2000 | 0x8 | 0x1.
constexpr LPARAM Mongolian(unsigned inner, int script) {
  return IME_MONGOLIAN_CHAR | static_cast<LPARAM>(inner << 8) | (1 << 3) | script;
}

// Compares just the three fields the expectations fix.
bool operator==(const platform_loop::CharMessage& a, const platform_loop::CharMessage& b) {
  return a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

TEST_F(MessageLoop, CommittedTextBecomesCharacterMessagesOrBeeps) {
  const platform_loop::CharMessage beep{0, 0, 0};
  // A valid character with no mapping beeps once, while malformed UTF-8 beeps once per byte: four
  // beeps for the four bad bytes, three for the three-byte surrogate. A letter in the second
  // script's range marks every later letter of its word with script 2 until a space. The code just
  // past the last letter of that range is script 1.
  const CommitCase cases[] = {
      {"ascii", "a1", {{WM_CHAR, 'a', 1}, {WM_CHAR, '1', 1}}},
      {"chinese pair", "\xE4\xB8\xAD\xE6\x96\x87", {{WM_IME_CHAR, 0xD6D0, 1}, {WM_IME_CHAR, 0xCEC4, 1}}},
      {"euro is one byte", "\xE2\x82\xAC", {{WM_CHAR, 0x80, 1}}},
      {"traditional letters", "\xE1\xA0\xA0\xE1\xA0\xA8",
       {{WM_IME_CHAR, 0x1820, Mongolian(0x20, 1)}, {WM_IME_CHAR, 0x1828, Mongolian(0x28, 1)}}},
      {"todo letter carries its word", "\xE1\xA1\x83\xE1\xA0\xA0 \xE1\xA0\xA0",
       {{WM_IME_CHAR, 0x1843, Mongolian(0x43, 2)},
        {WM_IME_CHAR, 0x1820, Mongolian(0x20, 2)},
        {WM_CHAR, ' ', 1},
        {WM_IME_CHAR, 0x1820, Mongolian(0x20, 1)}}},
      {"last todo letter", "\xE1\xA1\x9C", {{WM_IME_CHAR, 0x185C, Mongolian(0x5C, 2)}}},
      {"first after todo", "\xE1\xA1\x9D", {{WM_IME_CHAR, 0x185D, Mongolian(0x5D, 1)}}},
      {"nnbsp zwj zwnj", "\xE2\x80\xAF\xE2\x80\x8D\xE2\x80\x8C",
       {{WM_IME_CHAR, 0x202F, Mongolian(0xAD, 1)},
        {WM_IME_CHAR, 0x200D, Mongolian(0x1F, 1)},
        {WM_IME_CHAR, 0x200C, Mongolian(0x1E, 1)}}},
      {"unmappable beeps", "\xF0\x9F\x98\x80\xD0\x96x", {beep, {WM_IME_CHAR, 0xA7A8, 1}, {WM_CHAR, 'x', 1}}},
      {"hangul beeps", "\xEA\xB0\x80", {beep}},
      {"bad utf-8 beeps a byte at a time", "\xC0\x80\xE4\xB8", {beep, beep, beep, beep}},
      {"surrogate", "\xED\xA0\x80", {beep, beep, beep}},
  };
  for (const CommitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case, so no word carries over from one case to the next.
    platform_loop::CommitState state;
    const std::vector<platform_loop::CharMessage> got = platform_loop::CommitMessages(c.utf8, state);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == c.expected[i]) << i << ": " << got[i].wParam;
  }
  // A word goes on across commits.
  platform_loop::CommitState state;
  // The second commit's letter keeps script 2 from the first commit's letter, since no space came
  // between them.
  platform_loop::CommitMessages("\xE1\xA1\x83", state);
  EXPECT_TRUE(platform_loop::CommitMessages("\xE1\xA0\xA0", state)[0] ==
              (platform_loop::CharMessage{WM_IME_CHAR, 0x1820, Mongolian(0x20, 2)}));
}

TEST_F(MessageLoop, TheCaptureMovesWithNoticeAndGoesWithItsWindow) {
  LogWnd a;
  Make(a, 0);
  auto* b = new LogWnd;
  Make(*b, 0);
  // SetCapture returns the previous holder, here none.
  EXPECT_EQ(SetCapture(a.GetSafeHwnd()), nullptr);
  EXPECT_EQ(GetCapture(), a.GetSafeHwnd());
  // The old holder is told with WM_CAPTURECHANGED, whose lParam names the new holder.
  EXPECT_EQ(SetCapture(b->GetSafeHwnd()), a.GetSafeHwnd());
  ASSERT_EQ(a.got.size(), 1u);
  EXPECT_EQ(a.got[0].message, static_cast<UINT>(WM_CAPTURECHANGED));
  EXPECT_EQ(a.got[0].lParam, reinterpret_cast<LPARAM>(b->GetSafeHwnd()));
  // Deleting the capturing window clears the capture, and no holder is left.
  delete b;
  EXPECT_EQ(GetCapture(), nullptr);
  SetCapture(a.GetSafeHwnd());
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  // Capturing again and releasing added exactly one more WM_CAPTURECHANGED to a.
  EXPECT_EQ(a.got.size(), 2u);
}

TEST_F(MessageLoop, ClosingTheLastVisibleWindowEndsTheLoop) {
  auto* first = new LogWnd;
  auto* second = new LogWnd;
  // With auto-delete set, the test never deletes these windows itself.
  first->m_bAutoDelete = TRUE;
  second->m_bAutoDelete = TRUE;
  Make(*first);
  Make(*second);
  const HWND h1 = first->GetSafeHwnd(), h2 = second->GetSafeHwnd();
  PostMessage(h1, WM_CLOSE);
  Drain();
  EXPECT_FALSE(IsWindow(h1));
  MSG msg;
  // Closing one of two visible windows posts no quit.
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  ASSERT_TRUE(PostMessage(h2, WM_CLOSE));
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  DispatchMessage(&msg);
  EXPECT_FALSE(IsWindow(h2));
  // Destroying the last visible window posted WM_QUIT.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(MessageLoop, ComposedPixelsShowVisibleChildrenCutToTheirParents) {
  Painted top, child, hiddenChild, grandchild;
  top.color = RGB(255, 255, 255);
  child.color = RGB(0, 0, 255);
  hiddenChild.color = RGB(0, 255, 0);
  grandchild.color = RGB(255, 0, 0);
  // The top window is 20 by 10. Child rectangles are given in their parent's client coordinates.
  Make(top, WS_VISIBLE, nullptr, RECT{100, 100, 120, 110});
  Make(child, WS_VISIBLE | WS_CHILD, &top, RECT{2, 2, 10, 8});
  Make(hiddenChild, WS_CHILD, &top, RECT{12, 2, 18, 8});
  // The grandchild spans child columns 6 to 20 and rows 4 to 20, but is cut to the child's 8 by 6
  // client area. That leaves columns 6 and 7, rows 4 and 5: x 8 and 9, y 6 and 7 in the top
  // window, the r cells in the picture.
  Make(grandchild, WS_VISIBLE | WS_CHILD, &child, RECT{6, 4, 20, 20});  // runs past its parent
  // Paints every pending window before composing. The hidden child is painted too, but its green
  // never shows in the composed pixels.
  PlatformPaintPendingWindows();
  const PlatformPixels p = PlatformGetComposedPixels(top.GetSafeHwnd());
  ASSERT_EQ(p.width, 20);
  ASSERT_EQ(p.height, 10);
  std::string rows;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const COLORREF c = p.At(x, y);
      rows += c == RGB(255, 255, 255) ? '.' : c == RGB(0, 0, 255) ? 'b' : c == RGB(255, 0, 0) ? 'r' : '?';
    }
    rows += '\n';
  }
  EXPECT_EQ(rows,
            "....................\n"
            "....................\n"
            "..bbbbbbbb..........\n"
            "..bbbbbbbb..........\n"
            "..bbbbbbbb..........\n"
            "..bbbbbbbb..........\n"
            "..bbbbbbrr..........\n"
            "..bbbbbbrr..........\n"
            "....................\n"
            "....................\n");
  // A null handle composes to no pixels.
  EXPECT_TRUE(PlatformGetComposedPixels(nullptr).pixels.empty());

  testsupport::TempFolder folder;
  const std::string png = folder.path() + "/top.png";
  EXPECT_TRUE(PlatformWriteComposedPng(top.GetSafeHwnd(), png.c_str()));
  EXPECT_TRUE(PlatformFileExists(png.c_str()));
  const std::string bad = folder.path() + "/no such folder/top.png";
  // Writing into a folder that does not exist fails and leaves no file.
  EXPECT_FALSE(PlatformWriteComposedPng(top.GetSafeHwnd(), bad.c_str()));
  EXPECT_FALSE(PlatformFileExists(bad.c_str()));
  EXPECT_FALSE(PlatformWriteComposedPng(nullptr, png.c_str()));
}

TEST(KeySymbols, NameTheirVirtualKeys) {
  // A shifted symbol maps to its key's code. Keypad keys map to the numpad code or the plain key.
  // A Unicode key symbol with no key maps to 0.
  const std::pair<unsigned long, UINT> cases[] = {
      {XK_a, 'A'},           {XK_Z, 'Z'},           {XK_5, '5'},         {XK_percent, '5'},
      {XK_KP_3, VK_NUMPAD0 + 3}, {XK_F1, VK_F1},    {XK_F12, VK_F1 + 11}, {XK_Return, VK_RETURN},
      {XK_KP_Enter, VK_RETURN}, {XK_BackSpace, VK_BACK}, {XK_Left, VK_LEFT}, {XK_KP_Down, VK_DOWN},
      {XK_Prior, VK_PRIOR},  {XK_Delete, VK_DELETE}, {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL},
      {XK_Alt_L, VK_MENU},   {XK_comma, VK_OEM_COMMA}, {XK_braceleft, VK_OEM_4}, {XK_space, VK_SPACE},
      {XK_Escape, VK_ESCAPE}, {XK_Tab, VK_TAB},     {XK_ISO_Left_Tab, VK_TAB}, {0x1000000 + 0x4E2D, 0u},
  };
  // Hex output makes a failing key symbol readable.
  for (const auto& c : cases) EXPECT_EQ(platform_x11::VirtualKeyOf(c.first), c.second) << std::hex << c.first;
}

}  // namespace
