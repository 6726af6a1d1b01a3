#include <gtest/gtest.h>

#include "ViewFixture.h"

namespace {

using viewtest::ViewWithDocument;

struct Orientation {
  const char* name;
  int vertical, direction;
};
const Orientation kOrientations[] = {
    {"rows", 0, 0}, {"rows right to left", 0, 1}, {"columns from the right", 1, 0}, {"columns from the left", 1, 1}};

// A view of fixed metrics and scroll position, without a text.
struct FixedView {
  FixedView(int vertical, int direction) {
    v.Vertical = vertical;
    v.Direction = direction;
    v.MaxCodeWidth = 16;
    v.LineHeight = 20;
    v.RowGap = 4;  // pitch 24
    v.MoveWindow(0, 0, 300, 200);
    v.RecalcLayoutRect();
    v.ScrollPos = POINT{10, 2};
  }
  CVkWTextView v;
};

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Str(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

}  // namespace

TEST(ViewGeometry, LineCoordinatesToClientPerOrientation) {
  struct Case {
    int vertical, direction;
    POINT client;          // PosToClient(30, 5): a = 20 along, b = 72 across
    RECT lines;            // LineRect(3, 4)
    RECT whole;            // LineRect(-1, -1)
    SIZE bitmap;           // LineBitmapSize in wrap mode 2
    RECT clip;             // ClipToTextArea of (-5, -5, 400, 400)
  } cases[] = {
      {0, 0, {20, 72}, {0, 24, 300, 72}, {0, 0, 300, 200}, {300, 24}, {0, 0, 300, 192}},
      {0, 1, {280, 72}, {0, 24, 300, 72}, {0, 0, 300, 200}, {300, 24}, {0, 0, 300, 192}},
      {1, 0, {228, 20}, {228, 0, 276, 200}, {0, 0, 300, 200}, {24, 200}, {12, 0, 300, 200}},
      {1, 1, {72, 20}, {24, 0, 72, 200}, {0, 0, 300, 200}, {24, 200}, {0, 0, 288, 200}},
  };
  for (const Case& c : cases) {
    FixedView f(c.vertical, c.direction);
    const std::string name = kOrientations[c.vertical * 2 + c.direction].name;
    const POINT p = f.v.PosToClient(30, 5);
    EXPECT_EQ(p.x, c.client.x) << name;
    EXPECT_EQ(p.y, c.client.y) << name;
    EXPECT_TRUE(Same(f.v.LineRect(3, 4), c.lines)) << name << " " << Str(f.v.LineRect(3, 4));
    EXPECT_TRUE(Same(f.v.LineRect(-1, -1), c.whole)) << name << " " << Str(f.v.LineRect(-1, -1));
    const SIZE b = f.v.LineBitmapSize();
    EXPECT_EQ(b.cx, c.bitmap.cx) << name;
    EXPECT_EQ(b.cy, c.bitmap.cy) << name;
    EXPECT_TRUE(Same(f.v.ClipToTextArea(RECT{-5, -5, 400, 400}), c.clip)) << name;
    // A view without a text has no line to paint: an empty range.
    int first = -1, last = -1;
    f.v.LinesInRect(c.lines, &first, &last);
    EXPECT_EQ(first, 0) << name;
    EXPECT_EQ(last, -1) << name;
  }
}

TEST(ViewGeometry, TextAreaOfAClientNarrowerThanOneCode) {
  FixedView f(0, 0);
  f.v.MoveWindow(0, 0, 5, 3);
  f.v.RecalcLayoutRect();
  EXPECT_EQ(f.v.TextAreaSize.cx, 16);
  EXPECT_EQ(f.v.TextAreaSize.cy, 24);
  EXPECT_EQ(f.v.LineBoxSize.cx, 16);
  EXPECT_EQ(f.v.VisibleLineCount(), 1);
  f.v.WrapMode = 0;
  f.v.Layout.ChunkExtent = 1000;
  EXPECT_EQ(f.v.LineBitmapSize().cx, 1016);  // a chunk more, for a line scrolled along
}

TEST(ViewGeometry, MarginsLieWhereLinesBeginAndEnd) {
  struct Case {
    int vertical, direction;
    RECT start, end, withMargins;  // MarginStrip(0), MarginStrip(1), LineRectWithMargins(2, 2)
  } cases[] = {
      {0, 0, {0, 0, 3, 200}, {293, 0, 300, 200}, {0, 0, 300, 24}},
      {0, 1, {297, 0, 300, 200}, {0, 0, 7, 200}, {0, 0, 300, 24}},
      {1, 0, {0, 0, 300, 3}, {0, 193, 300, 200}, {276, 0, 300, 200}},
      {1, 1, {0, 0, 300, 3}, {0, 193, 300, 200}, {0, 0, 24, 200}},
  };
  for (const Case& c : cases) {
    FixedView f(c.vertical, c.direction);
    f.v.LineStartMargin = 3;
    f.v.LineEndMargin = 7;
    f.v.RecalcLayoutRect();
    const std::string name = kOrientations[c.vertical * 2 + c.direction].name;
    EXPECT_TRUE(Same(f.v.MarginStrip(0), c.start)) << name << " " << Str(f.v.MarginStrip(0));
    EXPECT_TRUE(Same(f.v.MarginStrip(1), c.end)) << name << " " << Str(f.v.MarginStrip(1));
    EXPECT_TRUE(Same(f.v.LineRectWithMargins(2, 2), c.withMargins)) << name << " " << Str(f.v.LineRectWithMargins(2, 2));
  }
}

TEST(ViewGeometry, ClampsToTheCoordinateLimit) {
  EXPECT_EQ(CVkWTextView::ClampExtent(-4), 0);
  EXPECT_EQ(CVkWTextView::ClampExtent(40000), 31767);
  EXPECT_EQ(CVkWTextView::ClampExtent(123), 123);
  EXPECT_TRUE(Same(CVkWTextView::ClampToCoordinates(RECT{-40000, 5, 40000, 31768}), RECT{-31768, 5, 31767, 31767}));
}

TEST(ViewGeometry, EveryPixelOfACodeHitsItsLineAndColumn) {
  ViewWithDocument t(150, 120);
  t.SetText("abc de\nfghij klm nopq rs\n\nt");
  for (const Orientation& o : kOrientations) {
    t.view.SetProStyle(o.vertical, o.direction);
    t.view.ScrollPos = POINT{0, 1};
    const int pitch = t.view.LinePitch();
    for (int line = 1; line <= t.view.Layout.GetLastLine(); ++line) {
      int count = 0, brk = 0;
      t.view.Layout.GetLineInfo(line, nullptr, &count, nullptr, &brk);
      for (int col = 0; col < count - brk; ++col) {
        const int e0 = t.view.ColumnToExtent(CVkPos(line, col));
        const int w = t.view.ColumnToExtent(CVkPos(line, col + 1)) - e0;
        ASSERT_GT(w, 0);
        const POINT corner = t.view.PosToClient(e0, line);
        // The box grows from its corner the way the orientation's codes and
        // lines grow.
        const int alongSign = o.vertical || !o.direction ? 1 : -1;
        const int acrossSign = !o.vertical || o.direction ? 1 : -1;
        for (int i = 0; i < w; ++i) {
          for (int j = 0; j < pitch; j += pitch - 1) {  // both edges across
            for (int k : {0, 1}) {
              const int along = k ? w - 1 - i : i;
              POINT px;
              if (!o.vertical) {
                px.x = alongSign > 0 ? corner.x + along : corner.x - 1 - along;
                px.y = corner.y + j;
              } else {
                px.x = acrossSign > 0 ? corner.x + j : corner.x - 1 - j;
                px.y = corner.y + along;
              }
              const POINT lc = t.view.ClientToPos(px);
              CVkPos hit;
              t.view.ExtentToColumn(&hit, lc.y, lc.x);
              ASSERT_EQ(hit.Line, line) << o.name << " pixel " << px.x << "," << px.y;
              ASSERT_EQ(hit.Column, col) << o.name << " pixel " << px.x << "," << px.y;
            }
          }
        }
      }
    }
  }
}

TEST(ViewGeometry, ClicksOutsideTheText) {
  ViewWithDocument t(150, 120);
  t.SetText("one\ntwo\nthree\nfour\nfive\nsix\nseven");
  CVkWTextView& v = t.view;
  // Columns from the right: the first displayed line takes the rightmost
  // pitch, and its last pixel column is line ScrollPos.y.
  v.SetProStyle(1, 0);
  v.ScrollPos = POINT{0, 2};
  EXPECT_EQ(v.ClientToPos(POINT{v.ClientSize.cx - 1, 5}).y, 2);
  EXPECT_EQ(v.ClientToPos(POINT{v.ClientSize.cx - v.LinePitch(), 5}).y, 2);
  EXPECT_EQ(v.ClientToPos(POINT{v.ClientSize.cx - v.LinePitch() - 1, 5}).y, 3);
  // Rows: left of the text gives extent 0, past the limit 31767; a line
  // above the first or below the last is clamped to the layout.
  v.SetProStyle(0, 0);
  v.ScrollPos = POINT{0, 0};
  EXPECT_EQ(v.ClientToPos(POINT{-30, 5}).x, 0);
  EXPECT_EQ(v.ClientToPos(POINT{40000, 5}).x, 31767);
  EXPECT_EQ(v.ClientToPos(POINT{5, -1}).y, 0);
  EXPECT_EQ(v.ClientToPos(POINT{5, 100000}).y, v.Layout.GetLastLine());
  // ExtentToColumn in the far half of a code keeps the code's own column.
  CVkPos hit;
  v.ExtentToColumn(&hit, 1, v.ColumnToExtent(CVkPos(1, 2)) - 1);
  EXPECT_EQ(hit.Column, 1);
}

TEST(ViewGeometry, LinesInARectangle) {
  ViewWithDocument t(150, 120);
  t.SetText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");  // ten lines
  CVkWTextView& v = t.view;
  struct Case {
    int vertical, direction;
    RECT rect;
    int first, last;
  } cases[] = {
      {0, 0, {0, 0, 150, 120}, 1, 5},        // scrolled by one line: 1 .. 1 + 119 / 25
      {0, 0, {0, -60, 150, 30}, 0, 2},       // nothing below line 0
      {0, 0, {0, 200, 150, 400}, 9, 9},      // at most the last line
      {1, 0, {125, 0, 150, 10}, 1, 1},       // the rightmost pitch: the first displayed line
      {1, 0, {0, 0, 24, 10}, 6, 6},
      {1, 1, {0, 0, 25, 10}, 1, 1},
      {1, 1, {26, 0, 51, 10}, 2, 3},
  };
  for (const Case& c : cases) {
    v.SetProStyle(c.vertical, c.direction);
    v.ScrollPos = POINT{0, 1};
    int first = -1, last = -1;
    v.LinesInRect(c.rect, &first, &last);
    EXPECT_EQ(first, c.first) << kOrientations[c.vertical * 2 + c.direction].name << " " << Str(c.rect);
    EXPECT_EQ(last, c.last) << kOrientations[c.vertical * 2 + c.direction].name << " " << Str(c.rect);
  }
  // A line's own rectangle meets exactly that line in every orientation.
  for (const Orientation& o : kOrientations) {
    v.SetProStyle(o.vertical, o.direction);
    v.ScrollPos = POINT{0, 1};
    for (int line = 1; line <= 4; ++line) {
      int first = -1, last = -1;
      v.LinesInRect(v.LineRect(line, line), &first, &last);
      EXPECT_EQ(first, line) << o.name;
      EXPECT_EQ(last, line) << o.name;
    }
  }
}

TEST(ViewGeometry, ArrowKeysPerOrientation) {
  struct Case {
    int vertical, direction;
    UINT left, up, right, down;
  } cases[] = {
      {0, 0, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN},
      {0, 1, VK_RIGHT, VK_UP, VK_LEFT, VK_DOWN},
      {1, 0, VK_DOWN, VK_LEFT, VK_UP, VK_RIGHT},
      {1, 1, VK_UP, VK_LEFT, VK_DOWN, VK_RIGHT},
  };
  for (const Case& c : cases) {
    CVkWTextView v;
    v.Vertical = c.vertical;
    v.Direction = c.direction;
    EXPECT_EQ(v.MapArrowKey(VK_LEFT), c.left);
    EXPECT_EQ(v.MapArrowKey(VK_UP), c.up);
    EXPECT_EQ(v.MapArrowKey(VK_RIGHT), c.right);
    EXPECT_EQ(v.MapArrowKey(VK_DOWN), c.down);
    EXPECT_EQ(v.MapArrowKey(VK_SHIFT), static_cast<UINT>(VK_SHIFT));
  }
}

TEST(ViewGeometry, CaretOriginPerOrientation) {
  ViewWithDocument t(150, 120);
  t.SetText("abc\ndef");
  CVkWTextView& v = t.view;
  const int e = 9 + 10;  // "d" and "e" (odd codes are a pixel wider)
  struct Case {
    int vertical, direction;
    POINT origin;  // of (1, 2)
  } cases[] = {
      {0, 0, {e, 25}},
      {0, 1, {150 - e - 1, 25}},
      {1, 0, {150 - 25 - 25, e}},
      {1, 1, {25, e}},
  };
  for (const Case& c : cases) {
    v.SetProStyle(c.vertical, c.direction);
    v.ScrollPos = POINT{0, 0};
    const POINT p = v.CaretOrigin(CVkPos(1, 2));
    EXPECT_EQ(p.x, c.origin.x) << kOrientations[c.vertical * 2 + c.direction].name;
    EXPECT_EQ(p.y, c.origin.y) << kOrientations[c.vertical * 2 + c.direction].name;
  }
}

TEST(ViewGeometry, ScrollTargets) {
  ViewWithDocument t(150, 100);  // 4 visible lines
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line\n";
  t.SetText(text);
  CVkWTextView& v = t.view;
  ASSERT_EQ(v.VisibleLineCount(), 4);
  struct Case {
    POINT scroll;
    CVkPos pos;
    POINT target;
  } cases[] = {
      {{0, 5}, {6, 0}, {0, 5}},   // shown: stays
      {{0, 5}, {8, 0}, {0, 5}},   // the last displayed line: stays
      {{0, 5}, {9, 0}, {0, 6}},   // one below: scrolled to show it as the last one
      {{0, 5}, {15, 2}, {0, 12}},
      {{0, 5}, {2, 1}, {0, 2}},   // above: shown as the first
      {{30, 5}, {6, 1}, {30, 5}}, // wrap mode 2: the extent never moves
  };
  for (const Case& c : cases) {
    v.ScrollPos = c.scroll;
    const POINT p = v.ScrollTargetFor(c.pos);
    EXPECT_EQ(p.x, c.target.x) << c.pos.Line;
    EXPECT_EQ(p.y, c.target.y) << c.pos.Line;
  }
  // Wrap mode 0 moves the extent too.  The line box keeps the extent of
  // wrap mode 2 (150 less one code) until the geometry is recomputed.
  v.SetProTextWrap(0);
  std::string wide(60, 'w');  // 'w' (119) is 10 pixels wide
  t.SetText(wide);
  const int box = v.LineBoxSize.cx;
  ASSERT_EQ(box, 130);
  v.ScrollPos = POINT{0, 0};
  EXPECT_EQ(v.ScrollTargetFor(CVkPos(0, 12)).x, 0);
  EXPECT_EQ(v.ScrollTargetFor(CVkPos(0, 13)).x, 130 - (box - v.MaxCodeWidth));
  v.ScrollPos = POINT{200, 0};
  EXPECT_EQ(v.ScrollTargetFor(CVkPos(0, 3)).x, 30);
}
