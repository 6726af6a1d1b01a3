// The keyboard's messages, the input-method driver and the status bar.
#include <gtest/gtest.h>

#include <vector>

#include "platform/frame.h"
#include "platform/ime.h"
#include "platform/statusbar.h"

namespace {

// A window that logs the keyboard's messages and leaves the rest to the
// default procedure.
class KeyLog : public CWnd {
 public:
  // Logs before forwarding, so when the default procedure turns a WM_IME_CHAR into WM_CHAR
  // messages that come back through here, the IME message is logged first and its characters after
  // it.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_IME_CHAR)
      log.push_back({message, wParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
  struct Entry {
    UINT message;
    WPARAM wParam;
    bool operator==(const Entry& o) const { return message == o.message && wParam == o.wParam; }
  };
  std::vector<Entry> log;
};

}  // namespace

TEST(Keyboard, TheDefaultProcedureTurnsImeCharactersIntoBytes) {
  KeyLog w;
  w.Create("Edit", "", 0, RECT{0, 0, 10, 10}, nullptr, 0);
  // A double-byte value is sent as two WM_CHAR, high byte first, so 0xB0A1 gives 0xB0 and then
  // 0xA1; a plain byte gives one.
  struct Case {
    WPARAM wParam;
    LPARAM lParam;
    std::vector<KeyLog::Entry> chars;  // the WM_CHAR that follow
  } cases[] = {
      {0xB0A1, 1, {{WM_CHAR, 0xB0}, {WM_CHAR, 0xA1}}},
      {'a', 1, {{WM_CHAR, 'a'}}},
      {0x10041, 1, {}},                                  // no character
      {0x1234, PlatformMongolianImeParam(0x41, 2), {}},  // the Mongolian form carries none
  };
  for (const Case& c : cases) {
    w.log.clear();
    w.SendMessage(WM_IME_CHAR, c.wParam, c.lParam);
    ASSERT_FALSE(w.log.empty());
    // The first log entry is always the WM_IME_CHAR itself, so only the entries after it are
    // compared.
    std::vector<KeyLog::Entry> rest(w.log.begin() + 1, w.log.end());
    EXPECT_EQ(rest, c.chars) << c.wParam;
  }
}

TEST(Keyboard, TypingSendsWhatAKeyboardSends) {
  KeyLog w;
  w.Create("Edit", "", 0, RECT{0, 0, 10, 10}, nullptr, 0);
  const char text[] = "a\n\b\xB0\xA1";
  PlatformTypeText(w.GetSafeHwnd(), text, 5);
  // Each byte is framed by a key down and a key up. 'a' uses key 'A', and '\n' becomes VK_RETURN
  // with character 0x0D. The two bytes of a double-byte character share one down and up of key
  // 0xE5, with two WM_CHAR in between.
  const std::vector<KeyLog::Entry> want = {
      {WM_KEYDOWN, 'A'},       {WM_CHAR, 'a'},  {WM_KEYUP, 'A'},    {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 0x0D},
      {WM_KEYUP, VK_RETURN},   {WM_KEYDOWN, VK_BACK}, {WM_CHAR, 0x08}, {WM_KEYUP, VK_BACK},  {WM_KEYDOWN, 0xE5},
      {WM_CHAR, 0xB0},         {WM_CHAR, 0xA1}, {WM_KEYUP, 0xE5},
  };
  EXPECT_EQ(w.log, want);
  w.log.clear();
  // Pressing a key sends one down and one up and no WM_CHAR, even with 3 as the last argument.
  PlatformPressKey(w.GetSafeHwnd(), VK_NEXT, 3);
  EXPECT_EQ(w.log, (std::vector<KeyLog::Entry>{{WM_KEYDOWN, VK_NEXT}, {WM_KEYUP, VK_NEXT}}));
}

TEST(Keyboard, TheInputMethodCommitsToTheFocusWindow) {
  KeyLog a, b;
  a.Create("Edit", "", 0, RECT{0, 0, 10, 10}, nullptr, 0);
  b.Create("Edit", "", 0, RECT{0, 0, 10, 10}, nullptr, 0);
  PlatformScriptedIme ime;
  ::SetFocus(nullptr);
  EXPECT_FALSE(PlatformImeCommitText("x", 1));  // nobody to commit to
  b.SetFocus();
  // The script's plain byte goes out as WM_CHAR and its two-byte character as one WM_IME_CHAR.
  // ime.m_log records each delivery with its window, here always b, the focus window.
  ime.Script("x\xB0\xA1");
  EXPECT_TRUE(ime.CommitNext());
  EXPECT_TRUE(PlatformImeCommitMongolian(0x41, 2));
  ASSERT_EQ(ime.m_log.size(), 3u);
  EXPECT_EQ(ime.m_log[0].message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(ime.m_log[1].message, static_cast<UINT>(WM_IME_CHAR));
  EXPECT_EQ(ime.m_log[1].wParam, 0xB0A1u);
  EXPECT_EQ(ime.m_log[2].lParam, PlatformMongolianImeParam(0x41, 2));
  for (const PlatformImeDelivery& d : ime.m_log) EXPECT_EQ(d.window, b.GetSafeHwnd());
  EXPECT_TRUE(a.log.empty());
  ::SetFocus(nullptr);
}

// A frame has no message bar until a status bar is created on it. With 2 panes, index 1 takes
// text, index 2 is refused, and reading index 5 gives an empty string.
TEST(StatusBar, TheFrameFindsItsMessageBar) {
  CFrameWnd frame;
  frame.Create(nullptr, "f");
  EXPECT_EQ(frame.GetMessageBar(), nullptr);
  CStatusBar bar;
  ASSERT_TRUE(bar.CreateBar(&frame, 2));
  EXPECT_EQ(frame.GetMessageBar(), &bar);
  EXPECT_TRUE(bar.SetPaneText(1, "one"));
  EXPECT_FALSE(bar.SetPaneText(2, "none"));
  EXPECT_EQ(bar.GetPaneText(1), "one");
  EXPECT_EQ(bar.GetPaneText(5), "");
}
