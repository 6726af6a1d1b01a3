// Scroll bars: the data a window's bars and scroll bar controls keep, when
// they show and work, and the user's actions as WM_HSCROLL and WM_VSCROLL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scrollbar.h"

namespace {

class Logged : public CWnd {
 public:
  std::vector<std::string> log;
  void Note(const char* what, UINT code, UINT pos, CScrollBar* bar) {
    log.push_back(std::string(what) + " " + std::to_string(code) + " " + std::to_string(pos) + (bar ? " ctl" : ""));
    if (code == SB_THUMBTRACK) {
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      ::GetScrollInfo(bar ? bar->GetSafeHwnd() : GetSafeHwnd(), bar ? SB_CTL : SB_HORZ, &info);
      log.push_back("track " + std::to_string(info.nTrackPos));
    }
  }
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) { Note("h", code, pos, bar); }
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) { Note("v", code, pos, bar); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Logged, CWnd)
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

SCROLLINFO Info(int mask, int minPos, int maxPos, UINT page, int pos) {
  return SCROLLINFO{sizeof(SCROLLINFO), static_cast<UINT>(mask), minPos, maxPos, page, pos, 0};
}

TEST(ScrollBars, PositionStaysWithinTheThumbsRange) {
  Logged w;
  w.Create("Test", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0);
  struct Case {
    int minPos, maxPos;
    UINT page;
    int pos, expected;
  } cases[] = {
      {0, 100, 10, 95, 91},   // max - page + 1
      {0, 100, 10, -5, 0},
      {0, 100, 0, 150, 100},  // no page: the maximum
      {0, 100, 200, 50, 0},   // a page larger than the range
      {5, 10, 1, 2, 5},       // not below the minimum
      {0, 100, 10, 40, 40},
  };
  for (const Case& c : cases) {
    SCROLLINFO in = Info(SIF_RANGE | SIF_PAGE | SIF_POS, c.minPos, c.maxPos, c.page, c.pos);
    EXPECT_EQ(SetScrollInfo(w.GetSafeHwnd(), SB_VERT, &in, TRUE), c.expected) << c.maxPos << " " << c.pos;
    SCROLLINFO out = Info(SIF_ALL, -1, -1, 99, -1);
    ASSERT_TRUE(w.GetScrollInfo(SB_VERT, &out));
    EXPECT_EQ(out.nPos, c.expected);
    EXPECT_EQ(out.nTrackPos, c.expected);  // no drag: the position
    EXPECT_EQ(out.nPage, c.page);
    int lo = -1, hi = -1;
    w.GetScrollRange(SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, c.minPos);
    EXPECT_EQ(hi, c.maxPos);
  }
  // A later page alone clamps the position again.
  SCROLLINFO page = Info(SIF_PAGE, 0, 0, 60, 0);
  EXPECT_EQ(SetScrollInfo(w.GetSafeHwnd(), SB_VERT, &page, TRUE), 40);
  SCROLLINFO bigger = Info(SIF_PAGE, 0, 0, 90, 0);
  EXPECT_EQ(SetScrollInfo(w.GetSafeHwnd(), SB_VERT, &bigger, TRUE), 11);
}

TEST(ScrollBars, ShowingAndDisablingFollowTheFlag) {
  Logged w;
  w.Create("Test", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0);
  const HWND h = w.GetSafeHwnd();
  // Never set nor shown: nothing to read.
  SCROLLINFO out = Info(SIF_ALL, 0, 0, 0, 0);
  EXPECT_FALSE(GetScrollInfo(h, SB_HORZ, &out));
  EXPECT_FALSE(PlatformIsScrollBarShown(h, SB_HORZ));
  EXPECT_EQ(w.GetScrollBarCtrl(SB_HORZ), nullptr);

  // Without the flag a bar shows exactly while it has something to scroll.
  SCROLLINFO some = Info(SIF_RANGE | SIF_PAGE, 0, 50, 10, 0);
  w.SetScrollInfo(SB_HORZ, &some);
  EXPECT_TRUE(PlatformIsScrollBarShown(h, SB_HORZ));
  EXPECT_TRUE(w.GetStyle() & WS_HSCROLL);
  SCROLLINFO none = Info(SIF_RANGE | SIF_PAGE, 0, 0, 1, 0);
  w.SetScrollInfo(SB_HORZ, &none);
  EXPECT_FALSE(PlatformIsScrollBarShown(h, SB_HORZ));
  EXPECT_FALSE(w.GetStyle() & WS_HSCROLL);

  // With it a shown bar stays shown, disabled while it has nothing to
  // scroll; a hidden one stays hidden.
  w.ShowScrollBar(SB_BOTH, TRUE);
  none.fMask |= SIF_DISABLENOSCROLL;
  w.SetScrollInfo(SB_HORZ, &none);
  EXPECT_TRUE(PlatformIsScrollBarShown(h, SB_HORZ));
  EXPECT_FALSE(PlatformIsScrollBarEnabled(h, SB_HORZ));
  EXPECT_FALSE(PlatformScrollBarAction(h, SB_HORZ, SB_LINEDOWN, 0));  // a disabled bar cannot be worked
  some.fMask |= SIF_DISABLENOSCROLL;
  w.SetScrollInfo(SB_HORZ, &some);
  EXPECT_TRUE(PlatformIsScrollBarEnabled(h, SB_HORZ));
  w.ShowScrollBar(SB_VERT, FALSE);
  w.SetScrollInfo(SB_VERT, &some);
  EXPECT_FALSE(PlatformIsScrollBarShown(h, SB_VERT));
  EXPECT_FALSE(PlatformScrollBarAction(h, SB_VERT, SB_LINEDOWN, 0));  // a hidden bar neither
  EXPECT_TRUE(w.log.empty());

  // Bad handles and bars.
  EXPECT_FALSE(ShowScrollBar(nullptr, SB_HORZ, TRUE));
  EXPECT_FALSE(ShowScrollBar(h, 7, TRUE));
  EXPECT_EQ(SetScrollInfo(h, SB_HORZ, nullptr, TRUE), 0);
  EXPECT_FALSE(GetScrollInfo(h, SB_CTL, &out));  // the window is no scroll bar control
  w.DestroyWindow();
  EXPECT_FALSE(GetScrollInfo(h, SB_HORZ, &out));
}

TEST(ScrollBars, UserActionsReachTheWindowAsMessages) {
  Logged w;
  w.Create("Test", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0);
  const HWND h = w.GetSafeHwnd();
  SCROLLINFO in = Info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 30);
  w.SetScrollInfo(SB_HORZ, &in);
  w.SetScrollInfo(SB_VERT, &in);
  for (int code : {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_TOP, SB_BOTTOM})
    EXPECT_TRUE(PlatformScrollBarAction(h, SB_VERT, code, 0));
  EXPECT_TRUE(PlatformScrollBarAction(h, SB_HORZ, SB_THUMBTRACK, 500));  // beyond the bar: its last place
  EXPECT_TRUE(PlatformScrollBarAction(h, SB_HORZ, SB_THUMBTRACK, 12));
  EXPECT_TRUE(PlatformScrollBarAction(h, SB_HORZ, SB_THUMBPOSITION, 12));
  EXPECT_FALSE(PlatformScrollBarAction(h, SB_HORZ, SB_ENDSCROLL, 0));
  EXPECT_FALSE(PlatformScrollBarAction(h, SB_HORZ, 42, 0));
  const std::vector<std::string> expected = {
      "v 0 0", "v 8 0", "v 1 0", "v 8 0", "v 2 0", "v 8 0", "v 3 0", "v 8 0", "v 6 0", "v 8 0", "v 7 0", "v 8 0",
      "h 5 91", "track 91", "h 5 12", "track 12", "h 4 12", "h 8 0"};
  EXPECT_EQ(w.log, expected);
  EXPECT_EQ(w.GetScrollPos(SB_HORZ), 30);  // the window sets its own position
  SCROLLINFO out = Info(SIF_TRACKPOS, 0, 0, 0, 0);
  w.GetScrollInfo(SB_HORZ, &out, SIF_TRACKPOS);
  EXPECT_EQ(out.nTrackPos, 30);  // the drag ended
}

TEST(ScrollBars, AControlSendsToItsParent) {
  Logged parent;
  parent.Create("Test", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0);
  CScrollBar bar;
  bar.m_nBarKind = SB_VERT;
  bar.Create("ScrollBar", "", WS_CHILD | WS_VISIBLE, RECT{80, 0, 100, 100}, &parent, 5);
  SCROLLINFO in = Info(SIF_RANGE | SIF_PAGE | SIF_POS, 0, 20, 5, 3);
  EXPECT_TRUE(bar.SetScrollInfo(&in));
  EXPECT_EQ(bar.GetScrollPos(), 3);
  EXPECT_TRUE(PlatformScrollBarAction(bar.GetSafeHwnd(), SB_CTL, SB_THUMBTRACK, 99));
  EXPECT_TRUE(PlatformScrollBarAction(bar.GetSafeHwnd(), SB_CTL, SB_LINEDOWN, 0));
  const std::vector<std::string> expected = {"v 5 16 ctl", "track 16", "v 1 0 ctl", "v 8 0 ctl"};
  EXPECT_EQ(parent.log, expected);
  bar.EnableWindow(FALSE);
  EXPECT_FALSE(PlatformScrollBarAction(bar.GetSafeHwnd(), SB_CTL, SB_LINEDOWN, 0));
  bar.EnableWindow(TRUE);
  bar.ShowScrollBar(FALSE);
  EXPECT_FALSE(PlatformIsScrollBarShown(bar.GetSafeHwnd(), SB_CTL));
  EXPECT_FALSE(PlatformScrollBarAction(bar.GetSafeHwnd(), SB_CTL, SB_LINEDOWN, 0));
}

}  // namespace
