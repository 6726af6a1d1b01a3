// Device contexts, drawing objects, filling, lines, text and clipping.
#include "drawtest.h"

namespace {

// The canvases start white and the tests draw in red and blue, so each pixel maps to exactly one
// legend character in the pictures compared below.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

// The expected picture of boxes drawn as outlines on white: '#' the text
// colour, 'o' the inside when it is filled, '.' white.
std::string Boxes(int width, int height, const std::vector<RECT>& boxes, bool filled) {
  // Builds the expected picture in the same layout Picture produces: one character per pixel, with
  // a newline after each row. The two strings can then be compared directly.
  std::string out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      char c = '.';
      for (const RECT& b : boxes) {
        // Boxes are half-open: left and top are inside, right and bottom are outside. So {3, 4, 8,
        // 12} covers columns 3 to 7 and rows 4 to 11.
        if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) continue;
        // The edge is the outermost ring of covered pixels. For {3, 4, 8, 12} that is columns 3
        // and 7 and rows 4 and 11.
        const bool edge = x == b.left || x == b.right - 1 || y == b.top || y == b.bottom - 1;
        // Boxes are checked in order. An edge always wins, and a later box's inside never
        // overwrites an earlier box's edge. Touching boxes such as {3,4,8,12} and {8,4,12,12}
        // therefore keep both outlines.
        if (edge) c = '#';
        else if (filled && c != '#') c = 'o';
      }
      out += c;
    }
    out += '\n';
  }
  return out;
}

// Takes DrawTest's teardown, which expects the live drawing object count to match the one taken in
// SetUp. Every test must therefore free each DC, font, pen, brush and bitmap it makes.
class Draw : public DrawTest {};

}  // namespace

TEST_F(Draw, GlyphBoxesFollowTheAlignmentTheAdvancesAndTheEscapement) {
  // Height 8: ascent 6, descent 2; 'A' (odd) is 5 wide, 'B' 4.
  struct Case {
    const char* name;
    LONG escapement;
    UINT align;
    int x, y;
    std::vector<INT> dx;  // empty: the font's own advances
    std::vector<RECT> boxes;
  } cases[] = {
      {"baseline", 0, TA_BASELINE, 3, 10, {}, {{3, 4, 8, 12}, {8, 4, 12, 12}}},
      {"top", 0, TA_TOP, 3, 2, {}, {{3, 2, 8, 10}, {8, 2, 12, 10}}},
      {"bottom", 0, TA_BOTTOM, 3, 12, {}, {{3, 4, 8, 12}, {8, 4, 12, 12}}},
      {"right", 0, TA_BASELINE | TA_RIGHT, 15, 10, {}, {{6, 4, 11, 12}, {11, 4, 15, 12}}},
      {"advances", 0, TA_BASELINE, 1, 10, {9, 2}, {{1, 4, 6, 12}, {10, 4, 14, 12}}},
      // Turned: the text runs down, the ascent to the right of the baseline.
      {"turned baseline", 2700, TA_BASELINE, 8, 1, {}, {{6, 1, 14, 6}, {6, 6, 14, 10}}},
      {"turned top", 2700, TA_TOP, 14, 1, {}, {{6, 1, 14, 6}, {6, 6, 14, 10}}},
      {"turned advances", 2700, TA_BASELINE, 8, 1, {7, 0}, {{6, 1, 14, 6}, {6, 8, 14, 12}}},
  };
  // Worked boxes: the baseline at y 10 spans rows 10-6=4 to 10+2=12. TA_TOP at y 2 spans 2 to 10.
  // TA_BOTTOM at 12 puts the baseline at 10 again. TA_RIGHT at 15 subtracts the run width 5+4=9 to
  // start at 6. With dx {9, 2}, 'B' starts at 1+9=10, and its own advance moves nothing that is
  // drawn.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryCanvas canvas(16, 14);
    // At escapement 2700, a baseline at x 8 makes the cell cover columns 8-2=6 to 8+6=14, and the
    // glyphs stack downward from y 1: 'A' on rows 1 to 5, 'B' from row 6. TA_TOP at x 14 names the
    // same cell. dx {7, 0} moves 'B' to row 1+7=8.
    LOGFONTA lf = TestFont(-8, c.escapement);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ oldFont = SelectObject(canvas.dc, font);
    SetTextAlign(canvas.dc, c.align);
    SetTextColor(canvas.dc, kRed);
    SetBkMode(canvas.dc, TRANSPARENT);
    // An empty dx passes null, so the font's own advances apply.
    ASSERT_TRUE(ExtTextOutA(canvas.dc, c.x, c.y, 0, nullptr, "AB", 2, c.dx.empty() ? nullptr : c.dx.data()));
    // TRANSPARENT leaves the cell background white, so only the red outlines appear.
    EXPECT_EQ(Picture(canvas.Pixels(), {{kRed, '#'}, {kWhite, '.'}}), Boxes(16, 14, c.boxes, false));
    SelectObject(canvas.dc, oldFont);
    DeleteObject(font);
  }
}

TEST_F(Draw, OpaqueModeFillsTheBoxesAndEtoOpaqueTheRectangle) {
  MemoryCanvas canvas(12, 12);
  LOGFONTA lf = TestFont(-8);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ oldFont = SelectObject(canvas.dc, font);
  SetTextAlign(canvas.dc, TA_BASELINE);
  SetTextColor(canvas.dc, kRed);
  SetBkColor(canvas.dc, kBlue);
  // In OPAQUE mode the whole cell of 'A' is filled with the blue background under the red outline.
  // The cell covers columns 1 to 5 and rows 9-6=3 to 10.
  ExtTextOutA(canvas.dc, 1, 9, 0, nullptr, "A", 1, nullptr);  // OPAQUE is the default
  EXPECT_EQ(Picture(canvas.Pixels(), {{kRed, '#'}, {kBlue, 'o'}, {kWhite, '.'}}), Boxes(12, 12, {{1, 3, 6, 11}}, true));

  // ETO_OPAQUE fills the rectangle first; ETO_CLIPPED cuts the glyph to it.
  MemoryCanvas second(12, 12);
  SelectObject(second.dc, font);
  SetTextAlign(second.dc, TA_BASELINE);
  SetTextColor(second.dc, kRed);
  SetBkColor(second.dc, kBlue);
  // TRANSPARENT here shows that the blue inside the band comes from ETO_OPAQUE, not from the
  // background mode.
  SetBkMode(second.dc, TRANSPARENT);
  RECT band{0, 0, 4, 12};
  ExtTextOutA(second.dc, 1, 9, ETO_OPAQUE | ETO_CLIPPED, &band, "A", 1, nullptr);
  std::string expected;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      // Built by hand because Boxes cannot cut a box. The picture is the same cell outline as
      // above, but every column from 4 on stays white because band ends at x 4. Inside the band,
      // everything off the outline is the band's blue.
      const bool edge = x >= 1 && x < 6 && y >= 3 && y < 11 && (x == 1 || x == 5 || y == 3 || y == 10);
      expected += x >= 4 ? '.' : edge ? '#' : 'o';
    }
    expected += '\n';
  }
  EXPECT_EQ(Picture(second.Pixels(), {{kRed, '#'}, {kBlue, 'o'}, {kWhite, '.'}}), expected);
  // Both DCs get a font other than font back before font is deleted.
  SelectObject(canvas.dc, oldFont);
  SelectObject(second.dc, oldFont);
  DeleteObject(font);
}

TEST_F(Draw, DoubleByteCharactersAreOneGlyphAdvancedByBothEntries) {
  MemoryCanvas canvas(30, 12);
  LOGFONTA lf = TestFont(-8, 0, GB2312_CHARSET);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ oldFont = SelectObject(canvas.dc, font);
  SetTextAlign(canvas.dc, TA_TOP);
  SetTextColor(canvas.dc, kRed);
  SetBkMode(canvas.dc, TRANSPARENT);
  // B0 A1 is one character 9 wide (odd trail); 'B' after it 4 wide.
  const INT dx[] = {12, 0, 4};
  // The literal is split so the hex escape cannot swallow the following 'B' as another hex digit.
  ExtTextOutA(canvas.dc, 0, 0, 0, nullptr, "\xB0\xA1" "B", 3, dx);
  EXPECT_EQ(Picture(canvas.Pixels(), {{kRed, '#'}, {kWhite, '.'}}), Boxes(30, 12, {{0, 0, 9, 8}, {12, 0, 16, 8}}, false));
  SelectObject(canvas.dc, oldFont);
  DeleteObject(font);
}

TEST_F(Draw, FillRectTakesBrushesAndSystemColourIndexes) {
  // PlatformSetSysColor changes what GetSysColor reports, and the fixture's teardown resets it. An
  // index out of range gives 0.
  PlatformSetSysColor(COLOR_WINDOW, RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(-1), 0u);
  MemoryCanvas canvas(6, 2);
  RECT left{0, 0, 2, 2}, middle{2, 0, 4, 2}, right{4, 0, 6, 2}, empty{5, 0, 3, 2};
  HBRUSH blue = CreateSolidBrush(kBlue);
  EXPECT_EQ(FillRect(canvas.dc, &left, blue), 1);
  // A brush handle equal to a system colour index plus one paints with that colour. Here that is
  // RGB(1, 2, 3), on columns 2 and 3.
  EXPECT_EQ(FillRect(canvas.dc, &middle, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), 1);
  EXPECT_EQ(FillRect(canvas.dc, &right, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);  // paints nothing
  // empty has left 5 greater than right 3. It still returns 1 but paints nothing, which the white
  // columns 4 and 5 of the picture confirm.
  EXPECT_EQ(FillRect(canvas.dc, &empty, blue), 1);
  // A null brush fails with 0 and leaves the left block as it was.
  EXPECT_EQ(FillRect(canvas.dc, &left, nullptr), 0);
  EXPECT_EQ(Picture(canvas.Pixels(), {{kBlue, 'b'}, {RGB(1, 2, 3), 'w'}, {kWhite, '.'}}), "bbww..\nbbww..\n");
  DeleteObject(blue);
}

TEST_F(Draw, LinesLeaveOutTheirEndAndWidePensCoverSquares) {
  struct Case {
    int width;
    std::vector<POINT> points;
    const char* picture;
  } cases[] = {
      {1, {{1, 1}, {6, 1}}, "........\n.#####..\n........\n........\n"},
      {1, {{1, 0}, {4, 3}}, ".#......\n..#.....\n...#....\n........\n"},
      {1, {{1, 0}, {1, 3}, {5, 3}}, ".#......\n.#......\n.#......\n.####...\n"},
      // Width 2: each pixel covers itself and the pixels left of and above it.
      {2, {{1, 2}, {5, 2}}, "........\n#####...\n#####...\n........\n"},
      {3, {{3, 1}, {3, 2}}, "..###...\n..###...\n..###...\n........\n"},
  };
  // The rules in the cases: a 1-wide line from (1,1) to (6,1) draws columns 1 to 5 and never its
  // end point, and the diagonal (1,0)-(4,3) draws three pixels. In a polyline, each inner vertex
  // is drawn once, as the start of the next segment.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    MemoryCanvas canvas(8, 4);
    // At width 2, the line (1,2)-(5,2) lights columns 1 to 4 of row 2, and each pixel also covers
    // its left and upper neighbours, giving columns 0 to 4 on rows 1 and 2. Width 3 centres a 3 by
    // 3 square on the single pixel (3,1).
    HPEN pen = CreatePen(PS_SOLID, c.width, kRed);
    HGDIOBJ oldPen = SelectObject(canvas.dc, pen);
    if (c.points.size() == 2) {
      POINT before{};
      // A new DC's current position is the origin, which before reports.
      MoveToEx(canvas.dc, c.points[0].x, c.points[0].y, &before);
      EXPECT_EQ(before.x, 0);
      ASSERT_TRUE(LineTo(canvas.dc, c.points[1].x, c.points[1].y));
      POINT now{};
      // LineTo moves the current position to its end point even though that pixel is not drawn.
      GetCurrentPositionEx(canvas.dc, &now);
      EXPECT_EQ(now.x, c.points[1].x);
      EXPECT_EQ(now.y, c.points[1].y);
    } else {
      ASSERT_TRUE(Polyline(canvas.dc, c.points.data(), static_cast<int>(c.points.size())));
    }
    EXPECT_EQ(Picture(canvas.Pixels(), {{kRed, '#'}, {kWhite, '.'}}), c.picture);
    SelectObject(canvas.dc, oldPen);
    DeleteObject(pen);
  }
  MemoryCanvas canvas(2, 2);
  const POINT one{0, 0};
  // A polyline needs at least two points and a non-null array. An unknown pen style makes
  // CreatePen return null.
  EXPECT_FALSE(Polyline(canvas.dc, &one, 1));
  EXPECT_FALSE(Polyline(canvas.dc, nullptr, 2));
  EXPECT_EQ(CreatePen(7, 1, kRed), nullptr);
}

TEST_F(Draw, ClippingCutsEveryDrawingAndSaveDcBringsItBack) {
  MemoryCanvas canvas(8, 4);
  RECT box;
  // A new memory DC's clip box is the whole bitmap.
  EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 8, 4}));
  // SaveDC returns the level of the saved state, 1 for the first save on this DC.
  const int level = SaveDC(canvas.dc);
  EXPECT_EQ(level, 1);
  SetTextColor(canvas.dc, kRed);
  EXPECT_EQ(IntersectClipRect(canvas.dc, 2, 1, 6, 3), SIMPLEREGION);
  HRGN region = CreateRectRgn(0, 0, 4, 4);
  EXPECT_EQ(SelectClipRgn(canvas.dc, region), SIMPLEREGION);  // replaces the clip made above
  EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 4, 4}));
  // The clip is now {0,0,4,4} cut by {1,1,3,3}, leaving columns 1 and 2 on rows 1 and 2. The
  // full-canvas fill below therefore paints only that square.
  EXPECT_EQ(IntersectClipRect(canvas.dc, 1, 1, 3, 3), SIMPLEREGION);
  HBRUSH blue = CreateSolidBrush(kBlue);
  RECT all{0, 0, 8, 4};
  FillRect(canvas.dc, &all, blue);
  EXPECT_EQ(Picture(canvas.Pixels(), {{kBlue, 'b'}, {kWhite, '.'}}), "........\n.bb.....\n.bb.....\n........\n");
  // {5,0,6,1} lies outside the current clip, so the intersection is empty and NULLREGION is
  // returned.
  EXPECT_EQ(IntersectClipRect(canvas.dc, 5, 0, 6, 1), NULLREGION);

  // Restoring to -1, the latest save, brings back the text colour and clip as they were at SaveDC.
  // This undoes the red, the selected region and both intersections.
  ASSERT_TRUE(RestoreDC(canvas.dc, -1));
  EXPECT_EQ(GetTextColor(canvas.dc), RGB(0, 0, 0));
  EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 8, 4}));
  EXPECT_FALSE(RestoreDC(canvas.dc, 1));  // popped already
  // A null region removes the clip, leaving the whole bitmap.
  EXPECT_EQ(SelectClipRgn(canvas.dc, nullptr), SIMPLEREGION);
  DeleteObject(region);
  DeleteObject(blue);
}

TEST_F(Draw, DcStateStartsAtTheDefaultsAndAnswersTheValueBefore) {
  MemoryCanvas canvas(1, 1);
  HDC dc = canvas.dc;
  // Each setter returns the previous value, so the first calls show the defaults: black text,
  // white background, OPAQUE, TA_TOP | TA_LEFT and MM_TEXT.
  EXPECT_EQ(SetTextColor(dc, kRed), RGB(0, 0, 0));
  EXPECT_EQ(GetTextColor(dc), kRed);
  EXPECT_EQ(SetBkColor(dc, kBlue), kWhite);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  // An unknown background mode returns 0 and keeps TRANSPARENT, as the next check shows.
  EXPECT_EQ(SetBkMode(dc, 7), 0);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(SetTextAlign(dc, TA_BASELINE), static_cast<UINT>(TA_TOP | TA_LEFT));
  EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_BASELINE));
  EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
  EXPECT_EQ(SetMapMode(dc, 2), 0);  // a mode of fixed units, not built
  // With a handle that names no DC, each call fails with its own failure value: CLR_INVALID,
  // GDI_ERROR, 0 or FALSE.
  HDC gone = reinterpret_cast<HDC>(0x10);
  EXPECT_EQ(SetTextColor(gone, kRed), CLR_INVALID);
  EXPECT_EQ(GetTextAlign(gone), GDI_ERROR);
  EXPECT_EQ(SaveDC(gone), 0);
  EXPECT_FALSE(ExtTextOutA(gone, 0, 0, 0, nullptr, "a", 1, nullptr));
  // Null text with a nonzero count fails even on a valid DC.
  EXPECT_FALSE(ExtTextOutA(dc, 0, 0, 0, nullptr, nullptr, 1, nullptr));
}

TEST_F(Draw, ObjectsSelectDescribeAndDeleteByKind) {
  HBRUSH brush = CreateSolidBrush(kBlue);
  HPEN pen = CreatePen(PS_SOLID, 3, kRed);
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 5, 3);
  HDC memory = CreateCompatibleDC(screen);

  LOGBRUSH lb{};
  // GetObjectA fills the description matching the object's kind and returns the number of bytes
  // written.
  EXPECT_EQ(GetObjectA(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, kBlue);
  LOGPEN lp{};
  EXPECT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnWidth.x, 3);
  BITMAP bm{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  // 5 pixels times 4 bytes at 32 bits gives 20 bytes a row.
  EXPECT_EQ(bm.bmWidthBytes, 20);
  // With no buffer, GetObjectA returns the size the description needs.
  EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), static_cast<int>(sizeof bm));

  // A new memory DC starts with the white stock brush and the black stock pen, which the first
  // selections return.
  EXPECT_EQ(SelectObject(memory, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(memory, pen), GetStockObject(BLACK_PEN));
  HGDIOBJ first = SelectObject(memory, bitmap);
  ASSERT_NE(first, nullptr);  // the 1 by 1 bitmap a memory DC starts with
  EXPECT_EQ(GetObjectA(first, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // A bitmap can be selected only into a memory DC, and only into one DC at a time. DeleteObject
  // refuses it while it is selected.
  EXPECT_EQ(SelectObject(screen, bitmap), nullptr);  // only into a memory DC
  HDC other = CreateCompatibleDC(screen);
  EXPECT_EQ(SelectObject(other, bitmap), nullptr);  // one DC at a time
  EXPECT_FALSE(DeleteObject(bitmap));               // selected
  DeleteDC(other);

  EXPECT_TRUE(DeleteObject(brush));  // while selected: the DC goes back to the stock one
  EXPECT_TRUE(DeleteObject(pen));
  // That GRAY_BRUSH's selection returns WHITE_BRUSH shows the deleted brush was replaced by the
  // stock one.
  EXPECT_EQ(SelectObject(memory, GetStockObject(GRAY_BRUSH)), GetStockObject(WHITE_BRUSH));
  // Selecting the starting bitmap back releases bitmap, which can then be deleted once. A second
  // delete fails.
  EXPECT_EQ(SelectObject(memory, first), bitmap);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // stays
  EXPECT_NE(GetObjectA(GetStockObject(BLACK_BRUSH), sizeof lb, &lb), 0);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

TEST_F(Draw, CompatibleBitmapsTakeTheScreensDepth) {
  // Each pass sets the screen depth through caps, so GetDC returns a screen of that depth and
  // CreateCompatibleBitmap copies it. Teardown calls PlatformSetScreenCaps with null.
  for (int bits : {32, 16, 8}) {
    SCOPED_TRACE(bits);
    PlatformDeviceCaps caps{96, 96, 800, 600, bits};
    PlatformSetScreenCaps(&caps);
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, 2, 1);
    BITMAP bm{};
    GetObjectA(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, bits);
    // A colour keeps what the depth holds.
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, b);
    HBRUSH brush = CreateSolidBrush(RGB(0x87, 0x4B, 0xFF));
    RECT all{0, 0, 2, 1};
    FillRect(memory, &all, brush);
    // At 32 bits the colour is kept whole. The 16-bit value matches five bits a channel, widened
    // by repeating the top bits: 0x87 keeps 10000 and becomes 0x84, and 0x4B becomes 0x4A. The
    // 8-bit value matches three bits of red and green and two of blue, widened the same way: 0x87
    // keeps 100 and becomes 0x92, 0x4B keeps 010 and becomes 0x49, and 0xFF stays.
    const COLORREF kept = bits == 32 ? RGB(0x87, 0x4B, 0xFF) : bits == 16 ? RGB(0x84, 0x4A, 0xFF) : RGB(0x92, 0x49, 0xFF);
    EXPECT_EQ(PlatformGetBitmapPixels(b).At(1, 0), kept);
    SelectObject(memory, old);
    DeleteObject(brush);
    DeleteObject(b);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }
  HDC screen = GetDC(nullptr);
  // A zero width and an oversized bitmap both give null.
  EXPECT_EQ(CreateCompatibleBitmap(screen, 0, 5), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(screen, 100000, 100000), nullptr);
  ReleaseDC(nullptr, screen);
}

TEST_F(Draw, BitmapResourcesLoadAsNewBitmaps) {
  HINSTANCE module = reinterpret_cast<HINSTANCE>(0x1234);
  // 3 by 2, one bit: rows 101 and 010, each padded to 4 bytes.
  const BYTE rows[] = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};
  ASSERT_TRUE(PlatformRegisterBitmapResource(module, 4500, 3, 2, 1, rows));
  // The same rows registered as 8 bits a pixel are refused, so 4501 never loads.
  EXPECT_FALSE(PlatformRegisterBitmapResource(module, 4501, 3, 2, 8, rows));
  // Each load makes a new bitmap, so a and b differ and both must be deleted. A null module finds
  // nothing.
  HBITMAP a = LoadBitmapA(module, MAKEINTRESOURCE(4500));
  HBITMAP b = LoadBitmapA(module, MAKEINTRESOURCE(4500));
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(LoadBitmapA(module, MAKEINTRESOURCE(4501)), nullptr);
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCE(4500)), nullptr);
  BITMAP bm{};
  GetObjectA(a, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(Picture(PlatformGetBitmapPixels(a), {{kWhite, 'w'}, {RGB(0, 0, 0), 'k'}}), "wkw\nkwk\n");
  CBitmap c;
  EXPECT_TRUE(c.LoadBitmap(module, 4500));
  EXPECT_EQ(c.GetBitmap(&bm), static_cast<int>(sizeof bm));
  DeleteObject(a);
  DeleteObject(b);
}

TEST_F(Draw, TheRecordKeepsEachDrawingCallWithTheDcsState) {
  MemoryCanvas canvas(20, 20);
  LOGFONTA lf = TestFont(-8, 2700);
  CFont font;
  font.CreateFontIndirect(&lf);
  CDC dc;
  dc.Attach(canvas.dc);
  CFont* old = dc.SelectObject(&font);
  // Recording starts after the font selection, and the fixture's teardown switches it off.
  PlatformRecordDrawCalls(TRUE);
  dc.SetTextColor(kRed);
  dc.SetBkColor(kBlue);
  dc.IntersectClipRect(0, 0, 10, 10);
  const INT dx[] = {4, 5};
  RECT band{1, 2, 3, 4};
  dc.ExtTextOut(5, 6, ETO_OPAQUE, &band, "ab", 2, dx);
  std::vector<PlatformDrawCall> calls = PlatformDrawCalls();
  ASSERT_EQ(calls.size(), 1u);  // state calls are not drawing calls
  const PlatformDrawCall& c = calls[0];
  // The record keeps the call's own arguments together with the DC's state when it ran: colours,
  // selected font and clip box. The clip box is the 20 by 20 canvas cut to {0,0,10,10}.
  EXPECT_EQ(c.kind, PLATFORM_DRAW_EXTTEXTOUT);
  EXPECT_EQ(c.dcKind, PLATFORM_DC_MEMORY);
  EXPECT_EQ(c.dc, canvas.dc);
  EXPECT_EQ(c.bitmap, canvas.bitmap);
  EXPECT_EQ(c.x, 5);
  EXPECT_EQ(c.y, 6);
  EXPECT_EQ(c.flags, static_cast<UINT>(ETO_OPAQUE));
  EXPECT_EQ(c.rect, band);
  EXPECT_EQ(c.text, "ab");
  EXPECT_EQ(c.advances, (std::vector<INT>{4, 5}));
  EXPECT_EQ(c.font.lfEscapement, 2700);
  EXPECT_EQ(c.textColor, kRed);
  EXPECT_EQ(c.bkColor, kBlue);
  EXPECT_EQ(c.clipBox, (RECT{0, 0, 10, 10}));
  dc.SelectObject(old);
  dc.Detach();
}

TEST_F(Draw, ScreenAndDeviceDcsOnlyRecord) {
  HDC screen = GetDC(nullptr);
  PlatformDeviceCaps caps{300, 300, 2480, 3508, 24};
  // A device DC made from caps has a clip box the size of the caps' page, 2480 by 3508 here.
  HDC device = PlatformCreateDeviceDC(&caps);
  PlatformRecordDrawCalls(TRUE);
  RECT r{0, 0, 5, 5};
  EXPECT_EQ(FillRect(screen, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
  EXPECT_TRUE(ExtTextOutA(device, 0, 0, 0, nullptr, "x", 1, nullptr));
  RECT box;
  EXPECT_EQ(GetClipBox(device, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 2480, 3508}));
  std::vector<PlatformDrawCall> calls = PlatformDrawCalls();
  // Both the screen fill and the device text are recorded in call order, each with the kind of DC
  // it went to.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].dcKind, PLATFORM_DC_SCREEN);
  EXPECT_EQ(calls[1].dcKind, PLATFORM_DC_DEVICE);
  DeleteDC(device);
  ReleaseDC(nullptr, screen);
}

TEST_F(Draw, WideTextDrawsEachCodeUnitAsOneCharacter) {
  // Height 8: a unit below 0x80 is as wide as its byte ('A': 5), any other
  // as a double-byte character (U+5715: 9, U+4E00: 8), whatever the set.
  MemoryCanvas canvas(30, 12);
  LOGFONTA lf = TestFont(-8);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ oldFont = SelectObject(canvas.dc, font);
  SetTextAlign(canvas.dc, TA_TOP);
  SetTextColor(canvas.dc, kRed);
  SetBkMode(canvas.dc, TRANSPARENT);
  const WCHAR text[] = {'A', 0x5715, 0x4E00};
  SIZE size{};
  // The extent adds the per-unit widths, 5+9+8 = 22, and the height is the font's 8.
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, text, 3, &size));
  EXPECT_EQ(size.cx, 5 + 9 + 8);
  EXPECT_EQ(size.cy, 8);
  PlatformRecordDrawCalls(TRUE);
  ASSERT_TRUE(ExtTextOutW(canvas.dc, 1, 2, 0, nullptr, text, 3, nullptr));
  const std::vector<PlatformDrawCall> calls = PlatformDrawCalls();
  PlatformRecordDrawCalls(FALSE);
  // At x 1 with TA_TOP, the cells run from 1 to 6, 6 to 15 and 15 to 23, across rows 2 to 9.
  EXPECT_EQ(Picture(canvas.Pixels(), {{kRed, '#'}, {kWhite, '.'}}),
            Boxes(30, 12, {{1, 2, 6, 10}, {6, 2, 15, 10}, {15, 2, 23, 10}}, false));
  ASSERT_EQ(calls.size(), 1u);
  // The wide call is recorded under its own kind, with the code units in wideText and the byte
  // text left empty.
  EXPECT_EQ(calls[0].kind, PLATFORM_DRAW_EXTTEXTOUTW);
  EXPECT_EQ(calls[0].wideText, std::vector<WCHAR>(text, text + 3));
  EXPECT_TRUE(calls[0].text.empty());

  // Centred, as the text alignment says, over the sum of the advances.
  MemoryCanvas centred(30, 12);
  SelectObject(centred.dc, font);
  SetTextAlign(centred.dc, TA_TOP | TA_CENTER);
  SetTextColor(centred.dc, kRed);
  SetBkMode(centred.dc, TRANSPARENT);
  const WCHAR one = 0x5715;
  CDC wrapped;
  wrapped.Attach(centred.dc);
  // TA_CENTER places the 9-wide cell at 10 - 9/2 = 6 using integer halving, so it covers columns 6
  // to 14.
  EXPECT_TRUE(wrapped.TextOutW(10, 2, &one, 1));
  EXPECT_EQ(wrapped.GetTextExtentW(&one, 1).cx, 9);
  wrapped.Detach();
  EXPECT_EQ(Picture(centred.Pixels(), {{kRed, '#'}, {kWhite, '.'}}), Boxes(30, 12, {{6, 2, 15, 10}}, false));
  // Null wide text with a nonzero count fails, as in the byte version.
  EXPECT_FALSE(ExtTextOutW(canvas.dc, 0, 0, 0, nullptr, nullptr, 1, nullptr));
  SelectObject(canvas.dc, oldFont);
  SelectObject(centred.dc, oldFont);
  DeleteObject(font);
}

TEST_F(Draw, RectanglesFillWithTheBrushInsideThePensOutline) {
  struct Case {
    const char* name;
    bool nullBrush;
    RECT given;
  } cases[] = {
      {"a solid brush", false, {2, 1, 9, 6}},
      {"a null brush leaves the inside", true, {2, 1, 9, 6}},
      {"corners given the other way round", false, {9, 6, 2, 1}},
  };
  // Each case draws the same box. The 1-wide pen draws the outer ring of the half-open rectangle,
  // so right and bottom end at columns 8 and row 5, and the brush fills the inside.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryCanvas canvas(12, 8);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kBlue);
    HGDIOBJ oldPen = SelectObject(canvas.dc, pen);
    HGDIOBJ oldBrush = SelectObject(canvas.dc, c.nullBrush ? GetStockObject(NULL_BRUSH) : brush);
    PlatformRecordDrawCalls(TRUE);
    // Corners given as (9,6,2,1) draw the same box, but the record keeps the coordinates as given,
    // so rect.left is 9 in that case.
    ASSERT_TRUE(Rectangle(canvas.dc, c.given.left, c.given.top, c.given.right, c.given.bottom));
    const std::vector<PlatformDrawCall> calls = PlatformDrawCalls();
    PlatformRecordDrawCalls(FALSE);
    EXPECT_EQ(Picture(canvas.Pixels(), {{kRed, '#'}, {kBlue, 'o'}, {kWhite, '.'}}),
              Boxes(12, 8, {{2, 1, 9, 6}}, !c.nullBrush));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, PLATFORM_DRAW_RECTANGLE);
    EXPECT_EQ(calls[0].rect.left, c.given.left);
    EXPECT_EQ(calls[0].penColor, kRed);
    EXPECT_EQ(calls[0].nullBrush, c.nullBrush ? TRUE : FALSE);
    SelectObject(canvas.dc, oldPen);
    SelectObject(canvas.dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  // A null DC fails.
  EXPECT_FALSE(Rectangle(nullptr, 0, 0, 1, 1));
}

TEST_F(Draw, CreateFontFillsTheLogFontInItsFieldOrder) {
  CFont font;
  // The arguments map in order onto the LOGFONTA fields checked below. The 34-character face name
  // is longer than the field holds.
  ASSERT_TRUE(font.CreateFont(48, 3, 2700, 900, 700, 1, 0, 1, GB2312_CHARSET, OUT_STROKE_PRECIS,
                              CLIP_STROKE_PRECIS, DRAFT_QUALITY, FF_SWISS, "0123456789012345678901234567890123"));
  LOGFONTA lf{};
  ASSERT_EQ(font.GetLogFont(&lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, 48);
  EXPECT_EQ(lf.lfWidth, 3);
  EXPECT_EQ(lf.lfEscapement, 2700);
  EXPECT_EQ(lf.lfOrientation, 900);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 0);
  EXPECT_EQ(lf.lfStrikeOut, 1);
  EXPECT_EQ(lf.lfCharSet, GB2312_CHARSET);
  EXPECT_EQ(lf.lfOutPrecision, OUT_STROKE_PRECIS);
  EXPECT_EQ(lf.lfClipPrecision, CLIP_STROKE_PRECIS);
  EXPECT_EQ(lf.lfQuality, DRAFT_QUALITY);
  EXPECT_EQ(lf.lfPitchAndFamily, FF_SWISS);
  EXPECT_EQ(std::string(lf.lfFaceName), "0123456789012345678901234567890") << "cut to 31 bytes";
  // A null face name gives an empty name rather than a failure.
  HFONT empty = CreateFontA(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(empty, nullptr);
  GetObjectA(empty, sizeof lf, &lf);
  EXPECT_EQ(lf.lfFaceName[0], 0);
  DeleteObject(empty);
}
