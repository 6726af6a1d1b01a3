#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ViewFixture.h"
#include "platform/paint.h"
#include "zentor/VkVary.h"

namespace {

using viewtest::Cell;
using viewtest::Cells;
using viewtest::Chinese;
using viewtest::Mongolian;
using viewtest::ViewWithDocument;

const COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

// One text output of a line, as the record has it.
struct Out {
  int x, y;
  std::string text;
  std::vector<INT> advances;
  RECT band;
  int escapement;
  COLORREF text_colour, back;
};
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Describe(const Out& o) {
  std::string s = "at (" + std::to_string(o.x) + ", " + std::to_string(o.y) + ") \"";
  for (unsigned char ch : o.text) {
    char buf[8];
    snprintf(buf, sizeof buf, ch < 0x20 || ch > 0x7E ? "\\x%02X" : "%c", ch);
    s += buf;
  }
  s += "\" advances";
  for (INT a : o.advances) s += " " + std::to_string(a);
  s += " band (" + std::to_string(o.band.left) + ", " + std::to_string(o.band.top) + ", " +
       std::to_string(o.band.right) + ", " + std::to_string(o.band.bottom) + ") escapement " +
       std::to_string(o.escapement);
  return s;
}

// The calls RenderLine makes drawing a line into a memory bitmap set up as
// the paint does (transparent, baseline alignment).
std::vector<PlatformDrawCall> RenderCalls(CVkWTextView& v, int line) {
  CDC memory;
  memory.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  const SIZE size = v.LineBitmapSize();
  bitmap.CreateCompatibleBitmap(&memory, size.cx, size.cy);
  CClientDC screen(nullptr);
  memory.SelectObject(&bitmap);
  memory.SetBkMode(TRANSPARENT);
  memory.SetTextAlign(TA_BASELINE);
  PlatformRecordDrawCalls(TRUE);
  v.RenderLine(&memory, line);
  std::vector<PlatformDrawCall> calls = PlatformDrawCalls();
  PlatformRecordDrawCalls(FALSE);
  memory.SelectStockObject(WHITE_BRUSH);
  return calls;
}
std::vector<Out> TextOuts(CVkWTextView& v, int line) {
  std::vector<Out> outs;
  for (const PlatformDrawCall& c : RenderCalls(v, line)) {
    if (c.kind != PLATFORM_DRAW_EXTTEXTOUT) continue;
    EXPECT_TRUE(c.flags & ETO_OPAQUE);
    outs.push_back(Out{c.x, c.y, c.text, c.advances, c.rect, c.font.lfEscapement, c.textColor, c.bkColor});
  }
  return outs;
}
void ExpectOuts(CVkWTextView& v, int line, const std::vector<Out>& expected, const char* name) {
  const std::vector<Out> outs = TextOuts(v, line);
  ASSERT_EQ(outs.size(), expected.size()) << name;
  for (size_t i = 0; i < outs.size(); ++i) {
    const Out& o = outs[i];
    const Out& e = expected[i];
    const bool same = o.x == e.x && o.y == e.y && o.text == e.text && o.advances == e.advances &&
                      SameRect(o.band, e.band) && o.escapement == e.escapement && o.text_colour == e.text_colour &&
                      o.back == e.back;
    EXPECT_TRUE(same) << name << " output " << i << ": " << Describe(o) << "\n  expected " << Describe(e);
  }
}

tagVkCode WithAttribute(tagVkCode c, WORD attribute) {
  c.Attribute = attribute;
  return c;
}
std::vector<tagVkCode> Join(std::initializer_list<std::vector<tagVkCode>> parts) {
  std::vector<tagVkCode> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
using viewtest::kLetter;
using viewtest::kLigature;
using viewtest::kMergedNext;
using viewtest::kMergedPrev;

class Paint : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformResetSysColors();
    PlatformSetScreenCaps(nullptr);
  }
  void TearDown() override {
    PlatformRecordDrawCalls(FALSE);
    PlatformSetScreenCaps(nullptr);
  }
};

}  // namespace

TEST_F(Paint, RunsOfOneColourAndAttributeInRows) {
  ViewWithDocument t(300, 100);
  CVkWTextView& v = t.view;
  const SIZE size = v.LineBitmapSize();
  ASSERT_EQ(size.cy, 25);
  // a 10, b 9, a tab 4 x 9, c 10.
  t.PutCells(Cells("ab\tc"));
  ExpectOuts(v, 0, {{0, 19, "abc", {10, 45, 10}, {0, 0, 65, 25}, 0, kBlack, kWhite}}, "one run, a tab's gap");

  v.SetSel(CVkPos(0, 1), CVkPos(0, 3), FALSE, nullptr);  // b and the tab, inverted
  ExpectOuts(v, 0,
             {{0, 19, "a", {10}, {0, 0, 10, 25}, 0, kBlack, kWhite},
              {10, 19, "b", {9}, {10, 0, 55, 25}, 0, kWhite, kBlack},
              {55, 19, "c", {10}, {55, 0, 65, 25}, 0, kBlack, kWhite}},
             "selection");
  v.SetSel(CVkPos(0, 2), CVkPos(0, 3), FALSE, nullptr);  // the tab alone: its gap inverted, no glyph
  ExpectOuts(v, 0,
             {{0, 19, "ab", {10, 9}, {0, 0, 19, 25}, 0, kBlack, kWhite},
              {19, 0, "", {}, {19, 0, 55, 25}, 0, kWhite, kBlack},
              {55, 19, "c", {10}, {55, 0, 65, 25}, 0, kBlack, kWhite}},
             "a selected tab");
  v.SetSel(CVkPos(0, 0), CVkPos(0, 0), FALSE, nullptr);

  // The attribute splits runs; the first cell is compared with no cell
  // before it.
  t.PutCells({WithAttribute(Cell('a'), 1), WithAttribute(Cell('b'), 1), Cell('c')});
  ExpectOuts(v, 0,
             {{0, 19, "ab", {10, 9}, {0, 0, 19, 25}, 0, kBlack, kWhite},
              {19, 19, "c", {10}, {19, 0, 29, 25}, 0, kBlack, kWhite}},
             "attribute");

  // One output per font in rows: ASCII, a Chinese character, ASCII.
  t.PutCells(Join({Cells("a"), {Chinese(0xB0A1)}, Cells("b")}));
  ExpectOuts(v, 0,
             {{0, 19, "a", {10}, {0, 0, 10, 25}, 0, kBlack, kWhite},
              {10, 19, "\xB0\xA1", {20, 0}, {10, 0, 30, 25}, 0, kBlack, kWhite},
              {30, 19, "b", {9}, {30, 0, 39, 25}, 0, kBlack, kWhite}},
             "fonts");
}

TEST_F(Paint, RightToLeftRowsFillFromTheEnd) {
  ViewWithDocument t(300, 100);
  CVkWTextView& v = t.view;
  v.SetProStyle(0, 1);
  t.PutCells(Cells("ab"));
  const int w = v.LineBitmapSize().cx;
  // a lies at the right edge, b to its left: the bytes run from the end,
  // each advance the distance to the glyph at its right.
  ExpectOuts(v, 0, {{w - 19, 19, "ba", {9, 10}, {w - 19, 0, w, 25}, 0, kBlack, kWhite}}, "right to left");
}

TEST_F(Paint, ColumnsOutputEveryCodeAlone) {
  ViewWithDocument t(100, 300);
  CVkWTextView& v = t.view;
  v.SetProStyle(1, 0);
  ASSERT_EQ(v.LineBitmapSize().cx, 25);
  // Turned glyphs sit with their baseline lineHeight - ascent from the
  // line box's left edge; a Chinese character stands upright in the
  // horizontal font, centred: ox = 19 - (25 + 20) / 2, oy its ascent 15.
  t.PutCells(Join({Cells("ab"), {Chinese(0xB0A1)}}));
  ExpectOuts(v, 0,
             {{6, 0, "a", {10}, {0, 0, 25, 10}, 2700, kBlack, kWhite},
              {6, 10, "b", {9}, {0, 10, 25, 19}, 2700, kBlack, kWhite},
              {3, 19 + 15, "\xB0\xA1", {20, 0}, {0, 19, 25, 39}, 0, kBlack, kWhite}},
             "columns");
}

TEST_F(Paint, MongolianBaselineAndLigatures) {
  ViewWithDocument t(300, 100);
  CVkWTextView& v = t.view;
  // The Mongolian font is 4/3 of the size: the baseline moves down by
  // 19 / 2 - Unscale(19 / 2) = 9 - 7.
  struct Case {
    const char* name;
    int vertical;
    std::vector<tagVkCode> cells;
    int selectFrom, selectTo;
    std::vector<Out> outs;
  } cases[] = {
      {"a letter", 0, {kLetter}, 0, 0, {{0, 21, "\xB1\x42", {25, 0}, {0, 0, 25, 25}, 0, kBlack, kWhite}}},
      // The glyph at the first code stands for both: the second only advances.
      {"drawn at its first code", 0, {kLigature, kMergedPrev}, 0, 0,
       {{0, 21, "\xB1\x43", {26, 0}, {0, 0, 26, 25}, 0, kBlack, kWhite}}},
      // The first code draws the glyph of the second, which only advances.
      {"drawn at its second code", 0, {kMergedNext, kLetter}, 0, 0,
       {{0, 21, "\xB1\x42", {25, 0}, {0, 0, 25, 25}, 0, kBlack, kWhite}}},
      // A selection splits the pair: the second code's run draws the same
      // glyph from where the pair begins, inside its own band.
      {"split by the selection", 0, {kLigature, kMergedPrev}, 1, 2,
       {{0, 21, "\xB1\x43", {26, 0}, {0, 0, 20, 25}, 0, kBlack, kWhite},
        {0, 21, "\xB1\x43", {26, 0}, {20, 0, 26, 25}, 0, kWhite, kBlack}}},
      {"split, drawn at its second code", 0, {kMergedNext, kLetter}, 1, 2,
       {{0, 21, "\xB1\x42", {25, 0}, {0, 0, 6, 25}, 0, kBlack, kWhite},
        {0, 21, "\xB1\x42", {25, 0}, {6, 0, 25, 25}, 0, kWhite, kBlack}}},
      // Columns output each code alone: both draw the glyph where the pair
      // begins, each inside its band; turned, the baseline moves left by 2.
      {"columns", 1, {kLigature, kMergedPrev}, 0, 0,
       {{4, 0, "\xB1\x43", {26, 0}, {0, 0, 25, 20}, 2700, kBlack, kWhite},
        {4, 0, "\xB1\x43", {26, 0}, {0, 20, 25, 26}, 2700, kBlack, kWhite}}},
  };
  for (const Case& c : cases) {
    v.SetProStyle(c.vertical, 0);
    t.PutCells(c.cells);
    v.SetSel(CVkPos(0, c.selectFrom), CVkPos(0, c.selectTo), FALSE, nullptr);
    ExpectOuts(v, 0, c.outs, c.name);
  }
}

TEST_F(Paint, UnderlineMarksAndLineBreaks) {
  ViewWithDocument t(300, 100);
  CVkWTextView& v = t.view;
  t.PutCells(Join({{WithAttribute(Cell('b'), 1), WithAttribute(Cell('c'), 1)}, Cells("d\n\n")}));
  // The underline: a 2-pixel pen along the band at y + height - 2.
  bool underlined = false;
  int outputs = 0;
  for (const PlatformDrawCall& c : RenderCalls(v, 0)) {
    if (c.kind == PLATFORM_DRAW_EXTTEXTOUT) ++outputs;
    if (c.kind != PLATFORM_DRAW_LINETO) continue;
    underlined = true;
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_EQ(c.points[0].x, 0);
    EXPECT_EQ(c.points[0].y, 23);
    EXPECT_EQ(c.points[1].x, 19);
    EXPECT_EQ(c.points[1].y, 23);
    EXPECT_EQ(c.penWidth, 2);
    EXPECT_EQ(c.penColor, kBlack);
  }
  EXPECT_TRUE(underlined);
  EXPECT_EQ(outputs, 2);  // "bc" and "d"; the line break draws nothing
  for (const PlatformDrawCall& c : RenderCalls(v, 1))  // a line of a break alone
    EXPECT_NE(c.kind, PLATFORM_DRAW_EXTTEXTOUT);

  // With marks shown, the break's box is filled and the 9 x 9 arrow copied
  // through its black pixels, its foot on the baseline.
  v.ShowParagraphMarks = 1;
  int marks = 0;
  for (const PlatformDrawCall& c : RenderCalls(v, 1)) {
    if (c.kind != PLATFORM_DRAW_STRETCHBLT) continue;
    ++marks;
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 19 - 9);
    EXPECT_EQ(c.cx, 9);
    EXPECT_EQ(c.cy, 9);
    EXPECT_EQ(c.rop, 0xB8074Au);
    EXPECT_EQ(c.brushColor, kBlack);
  }
  EXPECT_EQ(marks, 1);
}

TEST_F(Paint, LineBitmapFacesAndColours) {
  EXPECT_TRUE(CVkWTextView::IsBLibraryFace("Lurin_S"));
  EXPECT_TRUE(CVkWTextView::IsBLibraryFace("LURIN_s"));
  EXPECT_TRUE(CVkWTextView::IsBLibraryFace("OQ-TM"));
  EXPECT_FALSE(CVkWTextView::IsBLibraryFace("oq-TM"));
  EXPECT_FALSE(CVkWTextView::IsBLibraryFace("Lurin_S2"));
  EXPECT_FALSE(CVkWTextView::IsBLibraryFace(nullptr));
  CVkWTextView v;
  PlatformSetSysColor(COLOR_WINDOWTEXT, RGB(1, 2, 3));
  PlatformSetSysColor(COLOR_WINDOW, RGB(4, 5, 6));
  v.BackgroundColor = RGB(7, 8, 9);
  EXPECT_EQ(v.GetDrawColor(0), RGB(1, 2, 3));
  EXPECT_EQ(v.GetDrawColor(3), RGB(1, 2, 3));
  EXPECT_EQ(v.GetDrawColor(1), RGB(7, 8, 9));
  EXPECT_EQ(v.GetDrawColor(2), RGB(4, 5, 6));
  EXPECT_EQ(v.GetDrawColor(4), 0u);
  EXPECT_EQ(v.GetDrawColor(-1), 0u);
}

namespace {

// A full paint of the view's state from an empty cache on a fresh surface:
// a second view of the same document given the same settings, geometry,
// layout, selection and scroll position.
PlatformPixels FreshPaint(CVkWTextDoc& doc, const CVkWTextView& v) {
  CVkWTextView fresh;
  doc.AddView(&fresh);
  RECT client;
  v.GetClientRect(&client);
  fresh.Create("VkWTextView", "", WS_VISIBLE, client, nullptr, 0);
  fresh.OnInitialUpdate();
  fresh.Vertical = v.Vertical;
  fresh.Direction = v.Direction;
  fresh.WrapMode = v.WrapMode;
  fresh.NotDisplayVaryCode = v.NotDisplayVaryCode;
  fresh.ShowParagraphMarks = v.ShowParagraphMarks;
  fresh.SetBackgroundColor(v.BackgroundColor);
  fresh.ClientSize = v.ClientSize;
  fresh.TextAreaSize = v.TextAreaSize;
  fresh.LineBoxSize = v.LineBoxSize;
  fresh.FillLayoutParams();
  fresh.Layout.Relayout(fresh.LayoutParams);
  fresh.Anchor = v.Anchor;
  fresh.Caret = v.Caret;
  fresh.ScrollPos = v.ScrollPos;
  fresh.LineBitmaps.FreeAll();
  EXPECT_EQ(fresh.Layout.GetLineCount(), v.Layout.GetLineCount());
  fresh.InvalidateRect(nullptr, FALSE);
  fresh.UpdateWindow();
  PlatformPixels pixels = PlatformGetWindowPixels(fresh.GetSafeHwnd());
  doc.RemoveView(&fresh);
  return pixels;
}

// The view's pixels after its pending paint.
PlatformPixels Painted(CVkWTextView& v) {
  PlatformPaintPendingWindows();
  return PlatformGetWindowPixels(v.GetSafeHwnd());
}

::testing::AssertionResult SamePixels(const PlatformPixels& a, const PlatformPixels& b) {
  if (a.width != b.width || a.height != b.height)
    return ::testing::AssertionFailure() << "sizes " << a.width << "x" << a.height << " and " << b.width << "x"
                                         << b.height;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.At(x, y) != b.At(x, y))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << "): " << std::hex << a.At(x, y)
                                             << " and " << b.At(x, y);
  return ::testing::AssertionSuccess();
}

std::string Lines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "line " + std::to_string(i) + (i % 3 ? " ab\tc" : "") + "\n";
  return text;
}

void SetScreenDepth(int bits) {
  PlatformDeviceCaps caps{96, 96, 1920, 1080, bits};
  PlatformSetScreenCaps(&caps);
}

}  // namespace

TEST_F(Paint, BlocksAre32BitOr16BitBelow) {
  for (int depth : {32, 16, 8}) {
    SetScreenDepth(depth);
    ViewWithDocument t(200, 100);
    t.SetText("ab\ncd");
    t.view.SetSel(CVkPos(0, 0), CVkPos(0, 0), FALSE, nullptr);
    Painted(t.view);
    HGLOBAL block = t.view.LineBitmaps.Get(0);
    ASSERT_TRUE(block) << depth;
    const SIZE size = t.view.LineBitmapSize();
    CGlobalLock<BYTE> lock(block);
    BITMAPINFOHEADER h;
    std::memcpy(&h, lock.Get(), sizeof h);
    const int bits = depth == 32 ? 32 : 16;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, size.cx);
    EXPECT_EQ(h.biHeight, size.cy);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, bits) << depth;
    EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
    const size_t stride = (static_cast<size_t>(size.cx) * bits + 31) / 32 * 4;
    ASSERT_GE(GlobalSize(block), 44 + stride * static_cast<size_t>(size.cy));
    EXPECT_EQ(std::memcmp(lock.Get() + 40, "\0\0\0\0", 4), 0);
    // Rows bottom-up: the top row is the last.  Its far right pixel is
    // paper; the top left corner of a's box (4 = 19 - ascent 15) is ink.
    auto pixel = [&](int x, int y) {
      const BYTE* row = lock.Get() + 44 + stride * static_cast<size_t>(size.cy - 1 - y);
      return bits == 32 ? (row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16)
                        : (row[2 * x] | row[2 * x + 1] << 8);
    };
    EXPECT_EQ(pixel(size.cx - 1, 0), bits == 32 ? 0xFFFFFF : 0x7FFF) << depth;
    EXPECT_EQ(pixel(0, 4), 0) << depth;
  }
}

TEST_F(Paint, APaintBeforeTheLayoutShowsOnlyThePaper) {
  CVkWTextView v;
  v.BackgroundColor = RGB(10, 20, 30);
  v.Create("VkWTextView", "", WS_VISIBLE, RECT{0, 0, 40, 30}, nullptr, 0);
  const PlatformPixels p = Painted(v);
  ASSERT_EQ(p.width, 40);
  for (COLORREF c : p.pixels) ASSERT_EQ(c, RGB(10, 20, 30));
}

TEST_F(Paint, ABlockThatDoesNotHoldItsRowsIsNeverRead) {
  ViewWithDocument t(200, 100);
  CVkWTextView& v = t.view;
  t.SetText("abc\ndef\nghi");
  v.SetSel(CVkPos(0, 0), CVkPos(0, 0), FALSE, nullptr);
  const PlatformPixels good = Painted(v);
  // Line 1's block loses its rows but keeps a header that names them, and
  // line 2's is of another size.
  const SIZE size = v.LineBitmapSize();
  auto broken = [](SIZE s, size_t bytes) {
    HGLOBAL b = GlobalAlloc(GPTR, bytes);
    CGlobalLock<BITMAPINFOHEADER> lock(b);
    *lock.Get() = BITMAPINFOHEADER{40, s.cx, s.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    return b;
  };
  v.LineBitmaps.Store(1, broken(size, 60));
  v.LineBitmaps.Store(2, broken(SIZE{size.cx + 8, size.cy}, 44 + static_cast<size_t>(size.cx + 8) * 4 * size.cy));
  // Blitting them paints the paper over their lines.
  {
    CClientDC dc(&v);
    v.BlitLines(&dc, 1, 2, nullptr);
  }
  const PlatformPixels blank = PlatformGetWindowPixels(v.GetSafeHwnd());
  for (int x = 0; x < 200; ++x) {
    EXPECT_EQ(blank.At(x, 25 + 4), RGB(255, 255, 255)) << x;
    EXPECT_EQ(blank.At(x, 50 + 4), RGB(255, 255, 255)) << x;
  }
  // A paint draws both lines again.
  v.InvalidateRect(nullptr, FALSE);
  EXPECT_TRUE(SamePixels(Painted(v), good));
}

TEST_F(Paint, MoreLinesThanTheCacheHoldsArePaintedToo) {
  ViewWithDocument t(120, 1600);  // 64 lines
  CVkWTextView& v = t.view;
  t.SetText(Lines(80));
  v.SetSel(CVkPos(0, 0), CVkPos(0, 0), FALSE, nullptr);
  ASSERT_GT(v.VisibleLineCount(), CLineDibCache::SlotCount);
  v.LineBitmaps.FreeAll();
  const long before = PlatformLiveBlockCount();
  v.InvalidateRect(nullptr, FALSE);
  const PlatformPixels painted = Painted(v);
  EXPECT_EQ(v.LineBitmaps.GetCount(), CLineDibCache::SlotCount);
  EXPECT_EQ(PlatformLiveBlockCount() - before, CLineDibCache::SlotCount);  // the uncached lines' blocks are gone
  EXPECT_TRUE(SamePixels(painted, FreshPaint(t.doc, v)));
  // No block at all: every line goes straight from the rendering bitmap.
  v.LineBitmaps.FreeAll();
  v.InvalidateRect(nullptr, FALSE);
  PlatformFailNextAllocations(1 << 20);
  const PlatformPixels straight = Painted(v);
  PlatformFailNextAllocations(0);
  EXPECT_EQ(v.LineBitmaps.GetCount(), 0);
  EXPECT_TRUE(SamePixels(straight, painted));
}

TEST_F(Paint, SelectingRepaintsOnlyTheLinesOfBothSelections) {
  ViewWithDocument t(200, 200);
  CVkWTextView& v = t.view;
  t.SetText(Lines(20));
  v.SetSel(CVkPos(0, 0), CVkPos(0, 0), FALSE, nullptr);
  Painted(v);
  ASSERT_EQ(v.LineBitmaps.GetCount(), 8);
  v.SetSel(CVkPos(2, 1), CVkPos(4, 0), FALSE, nullptr);  // lines 2 and 3: 4 begins at the end
  std::vector<RECT> region = PlatformGetUpdateRegion(v.GetSafeHwnd());
  RECT box{0, 0, 0, 0};
  EXPECT_TRUE(GetUpdateRect(v.GetSafeHwnd(), &box, FALSE));
  EXPECT_TRUE(SameRect(box, RECT{0, 50, 200, 100}));
  EXPECT_EQ(v.LineBitmaps.GetCount(), 6);
  Painted(v);
  v.SetSel(CVkPos(2, 1), CVkPos(6, 2), FALSE, nullptr);  // same anchor: only 4 .. 6
  EXPECT_TRUE(GetUpdateRect(v.GetSafeHwnd(), &box, FALSE));
  EXPECT_TRUE(SameRect(box, RECT{0, 100, 200, 175}));
  EXPECT_TRUE(SamePixels(Painted(v), FreshPaint(t.doc, v)));
}

TEST_F(Paint, ScrollingTheCaretIntoViewMovesThePixelsAndRendersTheNewLine) {
  for (int vertical : {0, 1}) {
    ViewWithDocument t(200, 200);
    CVkWTextView& v = t.view;
    v.SetProStyle(vertical, 0);
    t.SetText(Lines(30));
    v.SetSel(CVkPos(0, 0), CVkPos(0, 0), FALSE, nullptr);
    Painted(v);
    const int shown = v.VisibleLineCount();
    PlatformRecordDrawCalls(TRUE);
    v.SetSel(CVkPos(shown, 0), CVkPos(shown, 0), FALSE, nullptr);
    int scrolls = 0;
    for (const PlatformDrawCall& c : PlatformDrawCalls())
      if (c.kind == PLATFORM_DRAW_SCROLLWINDOW) {
        ++scrolls;
        EXPECT_EQ(vertical ? c.x : c.y, vertical ? 25 : -25);  // one line on
      }
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(v.ScrollPos.y, 1);
    PlatformClearDrawCalls();
    const PlatformPixels p = Painted(v);
    int rendered = 0;
    for (const PlatformDrawCall& c : PlatformDrawCalls())
      if (c.kind == PLATFORM_DRAW_GETDIBITS && c.bitCount) ++rendered;
    PlatformRecordDrawCalls(FALSE);
    EXPECT_EQ(rendered, 1) << vertical;  // only the line that came into view
    EXPECT_TRUE(SamePixels(p, FreshPaint(t.doc, v))) << vertical;
  }
}

// One test for each screen depth, so that the two runs of steps go side by
// side and each stays short on a slow machine.
class PaintRandomSteps : public Paint, public ::testing::WithParamInterface<int> {};

TEST_P(PaintRandomSteps, PaintAsAFreshFullPaint) {
  const int depth = GetParam();
  SetScreenDepth(depth);
  ViewWithDocument t(220, 160);
  CVkWTextView& v = t.view;
  t.SetText(Lines(70));
  std::mt19937 rng(static_cast<unsigned>(depth));
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
  auto randomPos = [&]() {
    const int line = pick(0, v.Layout.GetLastLine());
    return CVkPos(line, pick(0, v.Layout.GetLineLength(line)));
  };
  for (int step = 0; step < 160; ++step) {
    std::string what;
    switch (rng() % 8) {
      case 0:
      case 1: {
        what = "edit";
        const int count = t.doc.GetCodeCount();
        const int at = pick(0, count);
        const int del = std::min(pick(0, 4), count - at);
        std::vector<tagVkCode> cells = Cells(rng() % 2 ? "xy\nz" : "a\tb ");
        if (rng() % 3 == 0) cells = {kLetter, kLigature, kMergedPrev, Chinese(0xB0A1)};
        if (rng() % 4 == 0) cells.clear();
        if (cells.empty() && del == 0) continue;
        t.doc.EditCodes(cells.empty() ? EDITOP_DELETE : EDITOP_PASTE, at, del, at, cells.data(),
                        static_cast<int>(cells.size()), &v, TRUE);
        break;
      }
      case 2:
        if (rng() % 2) {
          what = "select";
          const CVkPos anchor = randomPos();
          const CVkPos caret = randomPos();
          v.SetSel(anchor, caret, FALSE, nullptr);
        } else {  // the caret a few lines past either end of the view: the pixels move
          what = "caret past the view";
          const int line = rng() % 2 ? v.ScrollPos.y + v.VisibleLineCount() + pick(0, 3) : v.ScrollPos.y - pick(1, 3);
          const CVkPos p = v.Layout.ClampPos(CVkPos(line, pick(0, 40)));
          v.SetSel(p, p, FALSE, nullptr);
        }
        break;
      case 3: {
        what = "scroll";
        const int x = rng() % 3 ? 0 : pick(-40, 3000);
        v.ScrollTo(x, pick(-5, v.Layout.GetLineCount()), FALSE);
        break;
      }
      case 4:
        what = "orientation";
        v.SetProStyle(pick(0, 1), pick(0, 1));
        break;
      case 5:
        what = "wrap mode";
        v.SetProTextWrap(pick(0, 2));
        break;
      default: {
        what = "resize";
        const bool tall = rng() % 3 == 0;  // past 50 visible lines
        const int along = pick(1, 400), across = tall ? pick(1300, 1500) : pick(1, 300);
        if (v.Vertical)
          v.MoveWindow(0, 0, across, along);
        else
          v.MoveWindow(0, 0, along, across);
        break;
      }
    }
    ASSERT_TRUE(SamePixels(Painted(v), FreshPaint(t.doc, v)))
        << "depth " << depth << " step " << step << " " << what << " vertical " << v.Vertical << " direction "
        << v.Direction << " wrap " << v.WrapMode << " scroll " << v.ScrollPos.x << "," << v.ScrollPos.y;
  }
}

INSTANTIATE_TEST_SUITE_P(ScreenDepths, PaintRandomSteps, ::testing::Values(32, 16));

TEST_F(Paint, LinesShowWherePosToClientPutsThem) {
  // The box of the "b" of "a<tab>b" in the window: ink on the corner of
  // its glyph box, paper just before it along the line (in the tab's gap)
  // and just outside it across.  Rows: the box's top lies 4 below the
  // line's (baseline 19, ascent 15); turned columns: its left edge 2 right
  // of the line box (baseline 6, descent 4).
  struct Case {
    int vertical, direction, scroll;
    POINT ink, along, across;  // relative to PosToClient of b
  } cases[] = {
      {0, 0, 0, {0, 4}, {-1, 4}, {0, 3}},       {0, 0, 7, {0, 4}, {-1, 4}, {0, 3}},
      {0, 1, 0, {-1, 4}, {0, 4}, {-1, 3}},      {0, 1, 7, {-1, 4}, {0, 4}, {-1, 3}},
      {1, 0, 0, {-23, 0}, {-23, -1}, {-24, 0}}, {1, 0, 7, {-23, 0}, {-23, -1}, {-24, 0}},
      {1, 1, 0, {2, 0}, {2, -1}, {1, 0}},       {1, 1, 7, {2, 0}, {2, -1}, {1, 0}},
  };
  for (const Case& c : cases) {
    ViewWithDocument t(200, 200);
    CVkWTextView& v = t.view;
    v.SetProStyle(c.vertical, c.direction);
    v.SetProTextWrap(c.scroll ? 0 : 2);
    t.SetText("a\tb");
    v.SetSel(CVkPos(0, 0), CVkPos(0, 0), FALSE, nullptr);
    v.ScrollTo(c.scroll, 0, FALSE);
    const PlatformPixels p = Painted(v);
    const POINT corner = v.PosToClient(v.ColumnToExtent(CVkPos(0, 2)), 0);
    const std::string name = std::to_string(c.vertical) + "/" + std::to_string(c.direction) + " scrolled " +
                             std::to_string(c.scroll);
    EXPECT_EQ(p.At(corner.x + c.ink.x, corner.y + c.ink.y), kBlack) << name;
    EXPECT_EQ(p.At(corner.x + c.along.x, corner.y + c.along.y), kWhite) << name;
    EXPECT_EQ(p.At(corner.x + c.across.x, corner.y + c.across.y), kWhite) << name;
  }
}

TEST_F(Paint, ScrollingMovesTheTextAreaAndInvalidatesTheRest) {
  for (int vertical : {0, 1}) {
    for (int direction : {0, 1}) {
      ViewWithDocument t(vertical ? 210 : 170, vertical ? 170 : 210);  // 8 lines and a strip of 10
      CVkWTextView& v = t.view;
      v.SetProStyle(vertical, direction);
      t.SetText(Lines(30));
      v.SetSel(CVkPos(0, 0), CVkPos(0, 0), FALSE, nullptr);
      Painted(v);
      PlatformRecordDrawCalls(TRUE);
      v.SetSel(CVkPos(10, 0), CVkPos(10, 0), FALSE, nullptr);  // three lines on
      const std::vector<PlatformDrawCall> calls = PlatformDrawCalls();
      PlatformRecordDrawCalls(FALSE);
      EXPECT_EQ(v.ScrollPos.y, 3);
      std::vector<RECT> covered;
      int scrolls = 0;
      for (const PlatformDrawCall& c : calls) {
        if (c.kind == PLATFORM_DRAW_SCROLLWINDOW) {
          ++scrolls;
          const RECT text = v.ClipToTextArea(RECT{0, 0, v.ClientSize.cx, v.ClientSize.cy});
          EXPECT_TRUE(c.hasRect && SameRect(c.rect, text));
          EXPECT_TRUE(c.hasClip && SameRect(c.clip, text));
          const int expected = direction ? -75 : 75;  // columns move across, rows down the client
          EXPECT_EQ(vertical ? c.x : c.y, vertical ? expected : -75);
          EXPECT_EQ(vertical ? c.y : c.x, 0);
          covered.push_back(c.rect);
        } else if (c.kind == PLATFORM_DRAW_INVALIDATE) {
          EXPECT_EQ(c.flags, 0u);  // never erasing
          covered.push_back(c.hasRect ? c.rect : RECT{0, 0, v.ClientSize.cx, v.ClientSize.cy});
        }
      }
      EXPECT_EQ(scrolls, 1);
      for (int y = 0; y < v.ClientSize.cy; ++y)
        for (int x = 0; x < v.ClientSize.cx; ++x) {
          bool in = false;
          for (const RECT& r : covered) in = in || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
          ASSERT_TRUE(in) << vertical << "/" << direction << " pixel " << x << "," << y;
        }
      EXPECT_TRUE(SamePixels(Painted(v), FreshPaint(t.doc, v))) << vertical << "/" << direction;
    }
  }
}

TEST_F(Paint, ScrollToMovesAndInvalidatesWithoutErasing) {
  ViewWithDocument t(200, 100);
  CVkWTextView& v = t.view;
  t.SetText(Lines(10));
  Painted(v);
  struct Case {
    POINT to;
    BOOL relative;
    POINT after;
    bool invalidates;
  } cases[] = {
      {{0, 3}, FALSE, {0, 3}, true},
      {{0, 3}, FALSE, {0, 3}, false},      // no change
      {{5, -1}, TRUE, {5, 2}, true},       // the extent is not clamped
      {{0, 1000}, FALSE, {0, 10}, true},   // the line is: the last line
      {{-7, -20}, TRUE, {-7, 0}, true},
  };
  for (const Case& c : cases) {
    PlatformPaintPendingWindows();
    PlatformRecordDrawCalls(TRUE);
    v.ScrollTo(c.to.x, c.to.y, c.relative);
    int invalidations = 0;
    for (const PlatformDrawCall& call : PlatformDrawCalls())
      if (call.kind == PLATFORM_DRAW_INVALIDATE) {
        ++invalidations;
        EXPECT_FALSE(call.hasRect);
        EXPECT_EQ(call.flags, 0u);
      }
    PlatformRecordDrawCalls(FALSE);
    EXPECT_EQ(v.ScrollPos.x, c.after.x);
    EXPECT_EQ(v.ScrollPos.y, c.after.y);
    EXPECT_EQ(invalidations, c.invalidates ? 1 : 0);
  }
}

TEST_F(Paint, AResizeInWrapMode0DropsBitmapsOfTheOldSize) {
  ViewWithDocument t(200, 100);
  CVkWTextView& v = t.view;
  v.SetProTextWrap(0);
  t.SetText(Lines(10));
  v.SetSel(CVkPos(0, 0), CVkPos(0, 0), FALSE, nullptr);
  Painted(v);
  ASSERT_GT(v.LineBitmaps.GetCount(), 0);
  const SIZE before = v.LineBitmapSize();
  v.MoveWindow(0, 0, 260, 100);  // no relayout in wrap mode 0, but longer bitmaps
  EXPECT_NE(v.LineBitmapSize().cx, before.cx);
  EXPECT_EQ(v.LineBitmaps.GetCount(), 0);
  EXPECT_TRUE(SamePixels(Painted(v), FreshPaint(t.doc, v)));
  const int kept = v.LineBitmaps.GetCount();
  v.MoveWindow(0, 0, 260, 120);  // the same bitmaps: kept
  EXPECT_EQ(v.LineBitmaps.GetCount(), kept);
}

TEST_F(Paint, TheCaretIsALineThickAcrossTheLines) {
  ViewWithDocument t(200, 100);
  CVkWTextView& v = t.view;
  struct Case {
    int vertical;
    BOOL solid;
    int width, height;
  } cases[] = {{0, TRUE, 1, 25}, {0, FALSE, 1, 25}, {1, TRUE, 25, 1}, {1, FALSE, 25, 1}};
  for (const Case& c : cases) {
    v.SetProStyle(c.vertical, 0);
    v.CreateLineCaret(c.solid);
    PlatformCaret caret{};
    ASSERT_TRUE(PlatformGetCaret(&caret));
    EXPECT_TRUE(caret.exists);
    EXPECT_EQ(caret.owner, v.GetSafeHwnd());
    EXPECT_EQ(caret.width, c.width);
    EXPECT_EQ(caret.height, c.height);
    EXPECT_EQ(caret.grey, !c.solid);
  }
  DestroyCaret();
}

TEST_F(Paint, ANewPaperColourRepaintsEverything) {
  ViewWithDocument t(60, 60);
  CVkWTextView& v = t.view;
  t.SetText("ab\ncd");
  Painted(v);
  v.SetBackgroundColor(RGB(200, 10, 10));
  EXPECT_EQ(v.LineBitmaps.GetCount(), 0);
  const PlatformPixels p = Painted(v);
  EXPECT_EQ(p.At(59, 59), RGB(200, 10, 10));
  EXPECT_EQ(p.At(59, 0), RGB(200, 10, 10));
  EXPECT_TRUE(SamePixels(p, FreshPaint(t.doc, v)));
}

TEST_F(Paint, AnEditThatMovesASelectionLeavesNoHighlightBehind) {
  ViewWithDocument t(200, 300);
  CVkWTextView& v = t.view;
  t.SetText(Lines(10));
  CVkWTextView other;
  t.doc.AddView(&other);
  other.OnInitialUpdate();
  // Lines inserted above the selection, by this view (its selection
  // collapses behind them) and by another (it moves with its codes).
  for (CVkWTextView* editor : {&v, &other}) {
    for (const char* inserted : {"new\nlines\n", "x"}) {
      v.SetSel(CVkPos(3, 1), CVkPos(5, 2), FALSE, nullptr);
      Painted(v);
      std::vector<tagVkCode> cells = Cells(inserted);
      t.doc.EditCodes(EDITOP_PASTE, 0, 0, 0, cells.data(), static_cast<int>(cells.size()), editor, TRUE);
      EXPECT_EQ(v.Anchor == v.Caret, editor == &v);
      EXPECT_TRUE(SamePixels(Painted(v), FreshPaint(t.doc, v))) << inserted << (editor == &v ? " here" : " there");
    }
  }
  t.doc.RemoveView(&other);
}

TEST_F(Paint, UnderlineAndMarkPixels) {
  ViewWithDocument t(200, 100);
  CVkWTextView& v = t.view;
  v.ShowParagraphMarks = 1;
  t.PutCells(Join({{WithAttribute(Cell('b'), 1), WithAttribute(Cell('c'), 1)}, Cells("d\n\n")}));
  const PlatformPixels p = Painted(v);
  // The underline covers rows 22 and 23 of the underlined run (b and c,
  // 19 pixels); the glyph boxes end on row 22.
  for (int x = 0; x < 19; ++x) {
    EXPECT_EQ(p.At(x, 23), kBlack) << x;
    EXPECT_EQ(p.At(x, 24), kWhite) << x;
  }
  for (int x = 19; x < 28; ++x) EXPECT_EQ(p.At(x, 23), kWhite) << x;
  // The mark of the line of a break alone (line 1): its arrow's bar on row
  // 4 of the 9 x 9 image, which stands on the baseline (19 - 9 = 10).
  for (int x = 0; x < 9; ++x) EXPECT_EQ(p.At(x, 25 + 14), kBlack) << x;
  EXPECT_EQ(p.At(8, 25 + 10), kBlack);
  EXPECT_EQ(p.At(0, 25 + 10), kWhite);
  EXPECT_EQ(p.At(9, 25 + 14), kWhite);
}

TEST_F(Paint, ADialogIsKeptOffTheCaret) {
  PlatformDeviceCaps caps{96, 96, 1920, 1080, 32};
  PlatformSetScreenCaps(&caps);
  struct Case {
    const char* name;
    int viewTop;     // on the screen
    RECT dialog;     // on the screen
    int caretLine;
    int scrollAfter;  // ScrollPos.y afterwards
    int dialogTop;    // afterwards
  } cases[] = {
      {"the caret outside the dialog", 0, {300, 0, 500, 100}, 0, 0, 0},
      {"a dialog lower than the client's top: the caret's line goes to the top", 0, {0, 100, 200, 200}, 5, 5, 100},
      {"down by its height", 500, {0, 400, 200, 700}, 0, 0, 700},
      {"to the bottom of the screen", 500, {0, 450, 200, 950}, 0, 0, 580},
      {"up by its height", 800, {0, 700, 200, 1100}, 0, 0, 300},
      {"to the top of the screen", 300, {0, 100, 200, 1000}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ViewWithDocument t(200, 300);
    CVkWTextView& v = t.view;
    t.SetText(Lines(30));
    v.MoveWindow(0, c.viewTop, 200, 300);
    v.SetSel(CVkPos(c.caretLine, 0), CVkPos(c.caretLine, 0), FALSE, nullptr);
    CWnd dialog;
    dialog.Create("Dialog", "", WS_VISIBLE | WS_POPUP, c.dialog, nullptr, 0);
    v.KeepDialogOffCaret(dialog.GetSafeHwnd());
    RECT r;
    dialog.GetWindowRect(&r);
    EXPECT_EQ(v.ScrollPos.y, c.scrollAfter) << c.name;
    EXPECT_EQ(r.top, c.dialogTop) << c.name;
    EXPECT_EQ(r.bottom - r.top, c.dialog.bottom - c.dialog.top) << c.name;
    EXPECT_EQ(r.left, c.dialog.left) << c.name;
  }
  CVkWTextView alone;
  alone.KeepDialogOffCaret(nullptr);  // no window: nothing
  EXPECT_EQ(alone.ScrollPos.y, 0);
}

TEST_F(Paint, NominalFormsDrawEveryCodeOfALigature) {
  ViewWithDocument t(300, 100);
  CVkWTextView& v = t.view;
  v.SetProNotDisplayVaryCode(1);
  t.PutCells({kLigature, kMergedPrev});
  // Each code its own nominal glyph, a twelfth of the widest code wider.
  const WORD first = VkCodeGetDisplayCode(kLigature, 0), second = VkCodeGetDisplayCode(kMergedPrev, 0);
  const int w1 = 25 + (first & 1) + 20 / 12, w2 = 25 + (second & 1) + 20 / 12;
  const std::string bytes{static_cast<char>(first >> 8), static_cast<char>(first & 0xFF),
                          static_cast<char>(second >> 8), static_cast<char>(second & 0xFF)};
  ExpectOuts(v, 0, {{0, 21, bytes, {w1, 0, w2, 0}, {0, 0, w1 + w2, 25}, 0, kBlack, kWhite}}, "nominal forms");
}
