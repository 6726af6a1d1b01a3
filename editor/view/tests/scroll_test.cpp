// The view's scroll bars: which bar carries which axis, the bars' data per
// orientation and wrap mode, the halving of long texts, and every bar code
// on plain and mirrored bars.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "ViewFixture.h"
#include "platform/profile.h"
#include "testing/TempFolder.h"

namespace {

using testsupport::TempFolder;
using viewtest::ViewWithDocument;

// The control module's profile in a folder of the test's own.
class Scroll : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) oldConfig = old, hadConfig = true;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    SetShowBars("1");
  }
  void TearDown() override {
    if (hadConfig)
      setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  // Writes "ViewParam"/"ShowHscroll" (null: a file without it), and waits
  // until the profile's watch has reported the change.
  void SetShowBars(const char* value) {
    {
      std::ofstream out(config.Path("Kesmo.ini"), std::ios::trunc);
      out << "[Other]\nShowHscroll=1\n[ViewParam]\n";
      if (value) out << "ShowHscroll = " << value << "\n";
    }
    PlatformProfileTakeChanges();
  }
  static std::string Lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += i + 1 < n ? "ab\n" : "ab";
    return text;
  }
  static SCROLLINFO Bar(CVkWTextView& v, int bar) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, -1, -1, 0, -1, 0};
    EXPECT_TRUE(v.GetScrollInfo(bar, &info));
    return info;
  }

  TempFolder config;
  std::string oldConfig;
  bool hadConfig = false;
};

TEST_F(Scroll, TheProfileSwitchesTheBars) {
  for (const char* value : {"0", static_cast<const char*>(nullptr), "off"}) {
    SetShowBars(value);
    ViewWithDocument d(200, 200);
    d.SetText(Lines(40));
    d.view.ScrollTo(0, 0, FALSE);
    d.view.UpdateScrollBars(0);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_FALSE(d.view.GetScrollInfo(SB_VERT, &info)) << (value ? value : "missing");
    EXPECT_FALSE(d.view.GetScrollInfo(SB_HORZ, &info));
    EXPECT_EQ(d.view.ScrollBarCtrl, nullptr);
    // Without bars a message still scrolls, within the same clamps.
    d.view.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(d.view.ScrollPos.y, 1);
    d.view.SendMessage(WM_VSCROLL, SB_THUMBTRACK | (5000 << 16));
    EXPECT_EQ(d.view.ScrollPos.y, 40 - 8);  // the last top line
  }
}

// Every scroll and selection change updates the bars, which read the
// profile: the profile is looked at on disk once, not at every update, and
// a change to it is still seen once its watch reported it.
TEST_F(Scroll, UpdatingTheBarsOftenLooksAtTheProfileOnce) {
  ViewWithDocument d(200, 200);
  d.SetText(Lines(40));
  d.view.UpdateScrollBars(0);
  const long looks = PlatformProfileDiskLooks();
  for (int i = 0; i < 500; ++i) {
    d.view.ScrollTo(0, i % 30, FALSE);
    d.view.UpdateScrollBars(0);
  }
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_TRUE(d.view.GetScrollInfo(SB_VERT, &info));
  EXPECT_EQ(PlatformProfileDiskLooks(), looks);
  SetShowBars("0");
  d.view.UpdateScrollBars(0);
  EXPECT_EQ(PlatformProfileDiskLooks(), looks + 1);
  ViewWithDocument e(200, 200);
  e.SetText(Lines(40));
  e.view.UpdateScrollBars(0);
  EXPECT_FALSE(e.view.GetScrollInfo(SB_VERT, &info));
}

TEST_F(Scroll, BarsPerOrientationAndWrapMode) {
  // 200 x 200 pixels: 8 lines of 25 shown, 200 pixels along them.
  struct Case {
    int vertical, direction, wrap;
    int lineBar;
    bool extentShown;
    int extentMax;  // the bar's maximum of the extent axis
    int linePos;    // the line bar's position at line 0
  } cases[] = {
      {0, 0, 2, SB_VERT, false, 0, 0},   {0, 1, 2, SB_VERT, false, 0, 0},
      {1, 0, 2, SB_HORZ, false, 0, 33},  {1, 1, 2, SB_HORZ, false, 0, 0},
      {0, 0, 1, SB_VERT, false, 0, 0},   {1, 0, 1, SB_HORZ, false, 0, 33},
      {0, 0, 0, SB_VERT, true, 0, 0},    {1, 0, 0, SB_HORZ, true, 0, 33},
  };
  for (const Case& c : cases) {
    ViewWithDocument d(200, 200);
    d.SetText(Lines(41));
    d.view.SetProTextWrap(c.wrap);
    d.view.SetProStyle(c.vertical, c.direction);
    d.view.ScrollTo(0, 0, FALSE);  // the edit left the caret's end shown
    d.view.UpdateScrollBars(0);
    const std::string name = std::to_string(c.vertical) + std::to_string(c.direction) + std::to_string(c.wrap);
    CVkWTextView& v = d.view;
    EXPECT_EQ(v.BarFor(CVkWTextView::AXIS_LINE), c.lineBar) << name;
    const int extentBar = c.lineBar == SB_VERT ? SB_HORZ : SB_VERT;
    EXPECT_EQ(v.BarFor(CVkWTextView::AXIS_EXTENT), extentBar) << name;
    const SCROLLINFO lines = Bar(v, c.lineBar);
    EXPECT_EQ(lines.nMax, 40) << name;
    EXPECT_EQ(lines.nPage, 8u) << name;
    EXPECT_EQ(lines.nPos, c.linePos) << name;
    EXPECT_TRUE(PlatformIsScrollBarShown(v.GetSafeHwnd(), c.lineBar)) << name;
    EXPECT_EQ(PlatformIsScrollBarShown(v.GetSafeHwnd(), extentBar) != 0, c.extentShown) << name;
    const SCROLLINFO extent = Bar(v, extentBar);
    EXPECT_EQ(v.PageSize(CVkWTextView::AXIS_EXTENT), 200) << name;
    if (c.wrap != 0) {
      // Nothing to scroll along wrapped lines: page 1, maximum 0.
      EXPECT_EQ(extent.nMax, 0) << name;
      EXPECT_EQ(extent.nPage, 1u) << name;
      EXPECT_EQ(v.ScrollMax(CVkWTextView::AXIS_EXTENT), -v.MaxCodeWidth) << name;
    } else {
      EXPECT_EQ(extent.nMax, v.Layout.ChunkExtent - v.MaxCodeWidth) << name;
      EXPECT_EQ(extent.nPage, 200u) << name;
    }
    // A text that fits: page 1, maximum 0, and the arrow does nothing.
    d.SetText("ab");
    v.UpdateScrollBars(0);
    const SCROLLINFO fits = Bar(v, c.lineBar);
    EXPECT_EQ(fits.nMax, 0) << name;
    EXPECT_EQ(fits.nPage, 1u) << name;
    EXPECT_EQ(fits.nPos, 0) << name;
    v.SendMessage(c.lineBar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, c.linePos ? SB_LINEUP : SB_LINEDOWN);
    EXPECT_EQ(v.ScrollPos.y, 0) << name;
  }
}

TEST_F(Scroll, EachCodeOnPlainAndMirroredBars) {
  // 41 lines, 8 shown: the last top line is 33.  Columns with Direction 0
  // mirror the horizontal bar: its left arrow goes toward later lines.
  struct Case {
    int vertical, direction;
    int start;
    UINT code;
    int thumb;
    int expected;
  } cases[] = {
      {0, 0, 10, SB_LINEUP, 0, 9},        {0, 0, 10, SB_LINEDOWN, 0, 11},
      {0, 0, 10, SB_PAGEUP, 0, 3},        {0, 0, 10, SB_PAGEDOWN, 0, 17},
      {0, 0, 10, SB_TOP, 0, 0},           {0, 0, 10, SB_BOTTOM, 0, 34},
      {0, 0, 10, SB_THUMBTRACK, 20, 20},  {0, 0, 10, SB_THUMBPOSITION, 99, 33},
      {0, 0, 33, SB_LINEDOWN, 0, 33},     {0, 0, 2, SB_PAGEUP, 0, 0},
      {0, 0, 10, SB_ENDSCROLL, 0, 10},    {0, 0, 10, 42, 0, 10},
      {1, 0, 10, SB_LINEUP, 0, 11},       {1, 0, 10, SB_LINEDOWN, 0, 9},
      {1, 0, 10, SB_PAGEUP, 0, 17},       {1, 0, 10, SB_PAGEDOWN, 0, 3},
      {1, 0, 10, SB_TOP, 0, 34},          {1, 0, 10, SB_BOTTOM, 0, 0},
      {1, 0, 10, SB_THUMBTRACK, 0, 33},   {1, 0, 10, SB_THUMBTRACK, 33, 0},
      {1, 0, 10, SB_THUMBTRACK, 20, 13},  {1, 0, 10, SB_THUMBPOSITION, 500, 0},
      {1, 0, 1, SB_LINEDOWN, 0, 0},       {1, 0, 0, SB_LINEDOWN, 0, 0},
      {1, 0, 5, SB_LINEDOWN, 0, 4},       {1, 0, 10, 42, 0, 10},
      {1, 1, 10, SB_LINEUP, 0, 9},        {1, 1, 10, SB_THUMBTRACK, 20, 20},
  };
  for (const Case& c : cases) {
    ViewWithDocument d(200, 200);
    d.SetText(Lines(41));
    d.view.SetProStyle(c.vertical, c.direction);
    d.view.ScrollTo(0, c.start, FALSE);
    d.view.UpdateScrollBars(0);
    const UINT message = c.vertical ? WM_HSCROLL : WM_VSCROLL;
    d.view.SendMessage(message, c.code | (static_cast<WPARAM>(c.thumb) << 16));
    EXPECT_EQ(d.view.ScrollPos.y, c.expected)
        << c.vertical << c.direction << " from " << c.start << " code " << c.code << " thumb " << c.thumb;
    // The bar follows.
    EXPECT_EQ(d.view.GetScrollPos(message == WM_HSCROLL ? SB_HORZ : SB_VERT),
              std::min(d.view.ScrollPosOf(CVkWTextView::AXIS_LINE), 33));
  }
}

TEST_F(Scroll, TheWheelScrollsThreeLinesANotchInBothOrientations) {
  // 41 lines, 8 shown (the last top line 33).  The vertical wheel goes
  // along the lines whichever way they run; the horizontal one as the
  // horizontal bar's arrows (columns with Direction 0 run right to left).
  struct Case {
    const char* what;
    int vertical, direction;
    UINT message;
    std::vector<int> deltas;
    UINT keys;
    int start, expected;
  } cases[] = {
      {"rows, a notch toward the user", 0, 0, WM_MOUSEWHEEL, {-120}, 0, 10, 13},
      {"rows, a notch away", 0, 0, WM_MOUSEWHEEL, {120}, 0, 10, 7},
      {"rows, two half notches", 0, 0, WM_MOUSEWHEEL, {-60, -60}, 0, 10, 13},
      {"rows, a third of a notch", 0, 0, WM_MOUSEWHEEL, {-40}, 0, 10, 11},
      {"rows, near the end", 0, 0, WM_MOUSEWHEEL, {-120}, 0, 31, 33},
      {"rows, Ctrl held", 0, 0, WM_MOUSEWHEEL, {-120}, MK_CONTROL, 10, 10},
      {"rows, the horizontal wheel", 0, 0, WM_MOUSEHWHEEL, {120}, 0, 10, 10},
      {"columns, a notch toward the user", 1, 0, WM_MOUSEWHEEL, {-120}, 0, 10, 13},
      {"columns, a notch away", 1, 0, WM_MOUSEWHEEL, {120}, 0, 10, 7},
      {"columns, the horizontal wheel to the right", 1, 0, WM_MOUSEHWHEEL, {120}, 0, 10, 7},
      {"columns, the horizontal wheel to the left", 1, 0, WM_MOUSEHWHEEL, {-120}, 0, 10, 13},
      {"left-to-right columns, to the right", 1, 1, WM_MOUSEHWHEEL, {120}, 0, 10, 13},
  };
  for (const Case& c : cases) {
    ViewWithDocument d(200, 200);
    d.SetText(Lines(41));
    d.view.SetProStyle(c.vertical, c.direction);
    d.view.ScrollTo(0, c.start, FALSE);
    d.view.UpdateScrollBars(0);
    for (int delta : c.deltas)
      d.view.SendMessage(c.message, static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(c.keys, delta))),
                         MAKELONG(50, 50));
    EXPECT_EQ(d.view.ScrollPos.y, c.expected) << c.what;
    EXPECT_EQ(d.view.GetScrollPos(c.vertical ? SB_HORZ : SB_VERT),
              std::min(d.view.ScrollPosOf(CVkWTextView::AXIS_LINE), 33))
        << c.what << ": the bar follows";
  }
}

TEST_F(Scroll, TheExtentAxisInWrapMode0) {
  for (int direction : {0, 1}) {
    ViewWithDocument d(200, 200);
    d.SetText(std::string(300, 'a'));
    d.view.SetProTextWrap(0);
    d.view.SetProStyle(0, direction);
    d.view.ScrollTo(0, 0, FALSE);
    d.view.UpdateScrollBars(0);
    CVkWTextView& v = d.view;
    const int m = v.ScrollMax(CVkWTextView::AXIS_EXTENT), w = v.MaxCodeWidth;
    ASSERT_GT(m, 400);
    const UINT right = direction ? SB_LINEUP : SB_LINEDOWN;  // mirrored for rows from the right
    v.SendMessage(WM_HSCROLL, right);
    EXPECT_EQ(v.ScrollPos.x, w) << direction;
    v.SendMessage(WM_HSCROLL, direction ? SB_PAGEUP : SB_PAGEDOWN);
    EXPECT_EQ(v.ScrollPos.x, w + 200 - w) << direction;
    v.SendMessage(WM_HSCROLL, direction ? SB_TOP : SB_BOTTOM);
    EXPECT_EQ(v.ScrollPos.x, m - (200 - w) + w) << direction;
    v.SendMessage(WM_HSCROLL, direction ? SB_BOTTOM : SB_TOP);
    EXPECT_EQ(v.ScrollPos.x, 0) << direction;
    EXPECT_EQ(v.GetScrollPos(SB_HORZ), direction ? m - 200 + 1 : 0);
    v.SendMessage(WM_HSCROLL, SB_THUMBTRACK | (100 << 16));
    EXPECT_EQ(v.ScrollPos.x, direction ? m - 200 + 1 - 100 : 100) << direction;
  }
}

TEST_F(Scroll, LongTextsAreHalvedAndReachTheirEnd) {
  ViewWithDocument d(200, 200);
  d.PutCells(viewtest::Cells(Lines(100000)));
  CVkWTextView& v = d.view;
  v.ScrollTo(0, 0, FALSE);
  v.UpdateScrollBars(0);
  const SCROLLINFO bar = Bar(v, SB_VERT);
  EXPECT_EQ(bar.nMax, 24999);
  EXPECT_EQ(bar.nPage, 2u);
  EXPECT_EQ(v.BarScale[SB_VERT], 2);
  // The thumb at its end shows the last lines; at its start the first.
  v.SendMessage(WM_VSCROLL, SB_THUMBPOSITION | (static_cast<WPARAM>(bar.nMax - bar.nPage + 1) << 16));
  EXPECT_EQ(v.ScrollPos.y, 100000 - 8);
  v.SendMessage(WM_VSCROLL, SB_THUMBPOSITION);
  EXPECT_EQ(v.ScrollPos.y, 0);
  v.SendMessage(WM_VSCROLL, SB_THUMBTRACK | (1000 << 16));
  EXPECT_EQ(v.ScrollPos.y, 4000);
  // The arrow goes on to the last line shown at the bottom.
  v.ScrollTo(0, 100000 - 10, FALSE);
  for (int i = 0; i < 5; ++i) v.SendMessage(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(v.ScrollPos.y, 100000 - 8);

  // Columns with Direction 0, mirrored: the thumb at its right end is the
  // first line, at its left end the last page.
  v.SetProStyle(1, 0);
  v.ScrollTo(0, 0, FALSE);
  v.UpdateScrollBars(0);
  const SCROLLINFO turned = Bar(v, SB_HORZ);
  EXPECT_EQ(turned.nPos, turned.nMax - static_cast<int>(turned.nPage) + 1);
  v.SendMessage(WM_HSCROLL, SB_THUMBPOSITION);
  EXPECT_EQ(v.ScrollPos.y, 100000 - 8);
  v.SendMessage(WM_HSCROLL, SB_THUMBPOSITION | (static_cast<WPARAM>(turned.nPos) << 16));
  EXPECT_EQ(v.ScrollPos.y, 0);
  // Its right arrow comes back over the first page to line 0.
  v.ScrollTo(0, 6, FALSE);
  for (int i = 0; i < 10; ++i) v.SendMessage(WM_HSCROLL, SB_LINEDOWN);
  EXPECT_EQ(v.ScrollPos.y, 0);
}

TEST_F(Scroll, TheCaretFollowsItsTextWhenABarScrolls) {
  // A long first line and 40 short ones, not wrapped: both axes scroll.
  // The caret stays at its text position and is drawn where that position
  // now shows, on either axis, plain or mirrored.
  struct Case {
    int vertical, direction;
    UINT message, code;
    int thumb;
  } cases[] = {
      {0, 0, WM_VSCROLL, SB_LINEDOWN, 0},    {0, 0, WM_VSCROLL, SB_PAGEDOWN, 0},
      {0, 0, WM_VSCROLL, SB_THUMBTRACK, 20}, {0, 0, WM_VSCROLL, SB_THUMBPOSITION, 5},
      {0, 0, WM_VSCROLL, SB_BOTTOM, 0},      {0, 0, WM_HSCROLL, SB_LINEDOWN, 0},
      {0, 0, WM_HSCROLL, SB_PAGEDOWN, 0},    {0, 1, WM_HSCROLL, SB_LINEUP, 0},
      {1, 0, WM_HSCROLL, SB_LINEUP, 0},      {1, 0, WM_HSCROLL, SB_PAGEUP, 0},
      {1, 0, WM_HSCROLL, SB_THUMBTRACK, 10}, {1, 1, WM_HSCROLL, SB_LINEDOWN, 0},
      {1, 1, WM_VSCROLL, SB_LINEDOWN, 0},    {1, 1, WM_VSCROLL, SB_THUMBTRACK, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vertical) + std::to_string(c.direction) + " message " + std::to_string(c.message) +
                 " code " + std::to_string(c.code));
    ViewWithDocument d(200, 200);
    CVkWTextView& v = d.view;
    v.SetProTextWrap(0);
    v.SetProStyle(c.vertical, c.direction);
    d.SetText(std::string(300, 'a') + "\n" + Lines(40));
    v.ScrollTo(0, 0, FALSE);
    v.UpdateScrollBars(0);
    v.SetFocus();
    const CVkPos at(2, 1);
    v.SetSel(at, at, FALSE, nullptr);
    const POINT scrolled = v.ScrollPos;
    PlatformCaret before{};
    ASSERT_TRUE(PlatformGetCaret(&before));
    v.SendMessage(c.message, c.code | (static_cast<WPARAM>(c.thumb) << 16));
    ASSERT_TRUE(v.ScrollPos.x != scrolled.x || v.ScrollPos.y != scrolled.y) << "the bar did not scroll";
    EXPECT_EQ(v.Caret, at);
    EXPECT_EQ(v.Anchor, at);
    PlatformCaret caret{};
    ASSERT_TRUE(PlatformGetCaret(&caret));
    EXPECT_EQ(caret.owner, v.GetSafeHwnd());
    const POINT shown = v.CaretOrigin(at);
    EXPECT_EQ(caret.position.x, shown.x);
    EXPECT_EQ(caret.position.y, shown.y);
    EXPECT_TRUE(caret.position.x != before.position.x || caret.position.y != before.position.y);
    ::SetFocus(nullptr);
  }
}

// A view whose vertical bar is a sibling control, as in a splitter.
class SplitView : public CVkWTextView {
 public:
  CScrollBar* GetScrollBarCtrl(int bar) const override { return bar == SB_VERT ? sibling : nullptr; }
  CScrollBar* sibling = nullptr;
};

TEST_F(Scroll, ASiblingBarStandsInForTheWindowsOwn) {
  CWnd parent;
  parent.Create("Test", "", WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0);
  CScrollBar sibling;
  sibling.m_nBarKind = SB_VERT;
  sibling.Create("ScrollBar", "", WS_CHILD | WS_VISIBLE, RECT{200, 0, 220, 200}, &parent, 1);
  CVkWTextDoc doc;
  doc.m_bAutoDelete = FALSE;
  doc.OnNewDocument();
  SplitView view;
  view.sibling = &sibling;
  doc.AddView(&view);
  view.Create("VkWTextView", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 200}, &parent, 2);
  view.OnInitialUpdate();
  std::vector<tagVkCode> cells = viewtest::Cells(Lines(41));
  doc.EditCodes(EDITOP_PASTE, 0, 0, 0, cells.data(), static_cast<int>(cells.size()), &view, TRUE);
  view.UpdateScrollBars(2);
  EXPECT_EQ(view.ScrollBarCtrl, &sibling);
  EXPECT_FALSE(PlatformIsScrollBarShown(view.GetSafeHwnd(), SB_VERT));  // the window's own stays hidden
  EXPECT_TRUE(sibling.IsWindowEnabled());
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(sibling.GetScrollInfo(&info));
  EXPECT_EQ(info.nMax, 40);
  EXPECT_EQ(info.nPage, 8u);
  // A text that fits disables the sibling.
  doc.EditCodes(EDITOP_DELETE, 0, doc.GetCodeCount(), 0, nullptr, 0, &view, TRUE);
  view.UpdateScrollBars(2);
  EXPECT_FALSE(sibling.IsWindowEnabled());
  // The extent axis has no sibling: the window's horizontal bar, hidden
  // while lines wrap.
  view.UpdateScrollBars(1);
  EXPECT_EQ(view.ScrollBarCtrl, nullptr);
  EXPECT_FALSE(PlatformIsScrollBarShown(view.GetSafeHwnd(), SB_HORZ));
  doc.RemoveView(&view);
}

}  // namespace

namespace {

TEST(ScrollPage, ARowGapBelowZeroCountsAsZero) {
  viewtest::ViewWithDocument d(200, 200);
  for (int gap : {0, -1, -25, -1000}) {
    d.view.RowGap = gap;
    EXPECT_EQ(d.view.LinePitch(), 25) << gap;
    d.view.RecalcLayoutRect();
    EXPECT_EQ(d.view.PageSize(CVkWTextView::AXIS_LINE), 8) << gap;
  }
}

}  // namespace
