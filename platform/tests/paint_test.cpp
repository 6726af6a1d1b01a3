// Windows' surfaces, update regions, WM_PAINT, ScrollWindow, the caret and
// screen coordinates.
#include <algorithm>
#include <cstdio>

#include "drawtest.h"
#include "platform/file.h"
#include "testing/TempFolder.h"

namespace {

// The test colours; pixels never painted read as PLATFORM_UNPAINTED_PIXEL.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

// A window that paints its update region in a colour, counting its paints.
class PaintedWindow : public CWnd {
 public:
  // Keeps what BeginPaint reported, so tests can check it after the paint: the erase flag, the
  // paint rectangle and the clip box.
  void OnPaint() override {
    ++paints;
    CPaintDC dc(this);
    erase = dc.m_ps.fErase;
    area = dc.m_ps.rcPaint;
    dc.GetClipBox(&clipBox);
    RECT all{0, 0, 1000, 1000};
    CBrush brush(color);
    dc.FillRect(&all, &brush);  // the DC is clipped to the region
  }
  COLORREF color = kRed;
  int paints = 0;
  BOOL erase = FALSE;
  RECT area{0, 0, 0, 0};
  RECT clipBox{0, 0, 0, 0};
};

// Shorthand for a window's handle.
HWND Handle(CWnd& w) { return w.GetSafeHwnd(); }

// Draws the window's pixels as text, one line per row and one letter per pixel, using the given
// colour legend.
std::string Legend(CWnd& w) {
  return Picture(PlatformGetWindowPixels(Handle(w)),
                 {{kRed, 'r'}, {kBlue, 'b'}, {kWhite, '.'}, {PLATFORM_UNPAINTED_PIXEL, '_'}});
}

class Paint : public DrawTest {};

}  // namespace

TEST_F(Paint, ANewWindowIsUnpaintedAndWhollyInvalid) {
  PaintedWindow w;
  ASSERT_TRUE(w.Create("Test", "", WS_VISIBLE, RECT{0, 0, 4, 2}, nullptr, 1));
  // Before any paint, every pixel is unpainted.
  EXPECT_EQ(Legend(w), "____\n____\n");
  RECT r;
  EXPECT_TRUE(GetUpdateRect(Handle(w), &r, FALSE));
  EXPECT_EQ(r, (RECT{0, 0, 4, 2}));
  w.UpdateWindow();
  EXPECT_EQ(w.paints, 1);
  // The first paint asks for erasing, since creation made the window invalid with erase.
  EXPECT_TRUE(w.erase);
  EXPECT_EQ(Legend(w), "rrrr\nrrrr\n");
  EXPECT_FALSE(GetUpdateRect(Handle(w), &r, FALSE));  // EndPaint left it empty
  EXPECT_EQ(r, (RECT{0, 0, 0, 0}));
  w.UpdateWindow();  // nothing pending: no paint
  EXPECT_EQ(w.paints, 1);
}

TEST_F(Paint, TheUpdateRegionIsAUnionOfRectanglesAndClipsThePaint) {
  PaintedWindow w;
  w.Create("Test", "", WS_VISIBLE, RECT{0, 0, 6, 4}, nullptr, 1);
  w.UpdateWindow();
  w.color = kBlue;
  RECT a{0, 0, 2, 2}, b{1, 1, 3, 3}, outside{5, 3, 9, 9};
  w.InvalidateRect(&a, FALSE);
  w.InvalidateRect(&b, FALSE);
  w.InvalidateRect(&outside, FALSE);  // cut to the client area
  RECT hole{1, 1, 2, 2};
  // Removes the cell where squares a and b overlap.
  w.ValidateRect(&hole);
  std::vector<RECT> region = PlatformGetUpdateRegion(Handle(w));
  int area = 0;
  for (const RECT& r : region) area += (r.right - r.left) * (r.bottom - r.top);
  EXPECT_EQ(area, 4 + 4 - 1 - 1 + 1);  // two overlapping squares less the hole, and the corner
  EXPECT_EQ(PlatformPaintPendingWindows(), 1);
  // Every invalidation passed FALSE, so no erase is requested.
  EXPECT_FALSE(w.erase);
  // rcPaint is the region's bounding box. The squares reach 3, but the corner cell reaches 6 by 4,
  // so the box spans the whole client area although only seven cells are painted.
  EXPECT_EQ(w.area, (RECT{0, 0, 6, 4}));
  EXPECT_EQ(w.clipBox, (RECT{0, 0, 6, 4}));
  EXPECT_EQ(Legend(w), "bbrrrr\nbrbrrr\nrbbrrr\nrrrrrb\n");
  // Painting validated the window, so nothing is left to paint.
  EXPECT_EQ(PlatformPaintPendingWindows(), 0);
}

TEST_F(Paint, AResizeKeepsThePixelsInsideAndInvalidatesTheClient) {
  PaintedWindow w;
  w.Create("Test", "", WS_VISIBLE, RECT{0, 0, 2, 2}, nullptr, 1);
  w.UpdateWindow();
  // Growing to 3 by 1 keeps the top-left red pixels and leaves the new column unpainted.
  w.MoveWindow(0, 0, 3, 1);
  EXPECT_EQ(Legend(w), "rr_\n");
  RECT r;
  EXPECT_TRUE(w.GetUpdateRect(&r));
  EXPECT_EQ(r, (RECT{0, 0, 3, 1}));
  w.MoveWindow(5, 5, 3, 1);  // moved only: nothing new to paint
  w.UpdateWindow();
  // Two paints: the first one, and the one after the resize.
  EXPECT_EQ(w.paints, 2);
}

TEST_F(Paint, WindowsPaintInTheOrderTheyWereMadeAndDeadOnesNever) {
  std::vector<int> order;
  struct Logged : public CWnd {
    std::vector<int>* log = nullptr;
    int id = 0;
    void OnPaint() override {
      log->push_back(id);
      CWnd::OnPaint();  // validates
    }
  };
  Logged a, b, c;
  for (Logged* w : {&a, &b, &c}) w->log = &order;
  a.id = 1;
  b.id = 2;
  c.id = 3;
  // b is made first, so it paints first.
  b.Create("Test", "", 0, RECT{0, 0, 2, 2}, nullptr, 2);  // hidden windows paint too
  a.Create("Test", "", 0, RECT{0, 0, 2, 2}, nullptr, 1);
  // c is a's child and is destroyed before painting, so it never paints.
  c.Create("Test", "", 0, RECT{0, 0, 2, 2}, &a, 3);
  HWND dead = Handle(c);
  c.DestroyWindow();
  EXPECT_EQ(PlatformPaintPendingWindows(), 2);
  // PlatformPaintPendingWindows paints hidden windows as well and reports the two it painted.
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  // Once the window is destroyed, calls on its handle fail: no invalidation, no DC, no paint and
  // no pixels.
  EXPECT_FALSE(InvalidateRect(dead, nullptr, TRUE));
  EXPECT_EQ(GetDC(dead), nullptr);
  PAINTSTRUCT ps;
  EXPECT_EQ(BeginPaint(dead, &ps), nullptr);
  EXPECT_TRUE(PlatformGetWindowPixels(dead).pixels.empty());
}

TEST_F(Paint, ScrollWindowMovesPixelsAndThePendingRegion) {
  // Rows 0 and 2 are red, 1 and 3 blue; column 5 is pending.  The pictures
  // show the pixels after the scroll, '_' where the update region is then.
  struct Case {
    const char* name;
    int dx, dy;
    // withRect and withClip choose whether rect and clip are passed at all.
    bool withRect, withClip;
    RECT rect, clip;
    const char* picture;
  } cases[] = {
      {"down one", 0, 1, false, false, {}, {}, "______\nrrrrr_\nbbbbb_\nrrrrr_\n"},
      {"up one", 0, -1, false, false, {}, {}, "bbbbb_\nrrrrr_\nbbbbb_\n______\n"},
      {"left two", -2, 0, false, false, {}, {}, "rrr___\nbbb___\nrrr___\nbbb___\n"},
      {"inside a clip", 0, 1, true, true, {0, 0, 6, 4}, {0, 1, 6, 3}, "rrrrr_\n______\nbbbbb_\nbbbbb_\n"},
      // The rectangle's pixels may land outside it; the pending column lies
      // outside the rectangle and stays.
      {"a rectangle", 2, 0, true, false, {0, 0, 3, 4}, {}, "__rrr_\n__bbb_\n__rrr_\n__bbb_\n"},
      {"too far", 0, 9, false, false, {}, {}, "______\n______\n______\n______\n"},
  };
  // In "down one", the rows shift down, row 0 is exposed and invalid, and the vertical pending
  // column stays where it was. In "left two", pending column 5 moves to column 3, and the exposed
  // columns 4 and 5 become invalid, so columns 3 to 5 show _. In "inside a clip", only rows 1 and
  // 2 change.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintedWindow w;
    w.Create("Test", "", WS_VISIBLE, RECT{0, 0, 6, 4}, nullptr, 1);
    w.UpdateWindow();
    {
      CClientDC dc(&w);
      CBrush blue(kBlue);
      for (int y : {1, 3}) {
        RECT row{0, y, 6, y + 1};
        dc.FillRect(&row, &blue);
      }
    }
    RECT pending{5, 0, 6, 4};
    w.InvalidateRect(&pending, FALSE);
    // The pending region scrolls together with the pixels it covers.
    w.ScrollWindow(c.dx, c.dy, c.withRect ? &c.rect : nullptr, c.withClip ? &c.clip : nullptr);
    const PlatformPixels p = PlatformGetWindowPixels(Handle(w));
    const std::vector<RECT> region = PlatformGetUpdateRegion(Handle(w));
    std::string got;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        bool invalid = false;
        // A pixel counts as pending when any update rectangle contains it.
        for (const RECT& r : region) invalid = invalid || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        got += invalid ? '_' : p.At(x, y) == kRed ? 'r' : p.At(x, y) == kBlue ? 'b' : '?';
      }
      got += '\n';
    }
    EXPECT_EQ(got, c.picture);
  }
  // A null window cannot scroll.
  EXPECT_FALSE(ScrollWindow(nullptr, 0, 1, nullptr, nullptr));
}

TEST_F(Paint, TheCaretIsStateOnly) {
  CWnd w, other;
  w.Create("Test", "", WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, 1);
  other.Create("Test", "", WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, 2);
  PlatformCaret caret{};
  // No caret exists yet, so reading it or moving it fails.
  EXPECT_FALSE(PlatformGetCaret(&caret));
  EXPECT_FALSE(SetCaretPos(1, 1));
  w.CreateGrayCaret(16, 1);
  ASSERT_TRUE(PlatformGetCaret(&caret));
  EXPECT_EQ(caret.owner, Handle(w));
  EXPECT_EQ(caret.width, 16);
  EXPECT_EQ(caret.height, 1);
  EXPECT_TRUE(caret.grey);
  // A new caret starts hidden once; ShowCaret must bring the count to 0 before the caret is
  // visible.
  EXPECT_EQ(caret.hideCount, 1);
  EXPECT_FALSE(caret.visible);
  CWnd::SetCaretPos(POINT{7, 9});
  w.ShowCaret();
  EXPECT_FALSE(ShowCaret(Handle(other)));  // not its caret
  PlatformGetCaret(&caret);
  EXPECT_TRUE(caret.visible);
  EXPECT_EQ(caret.position.x, 7);
  EXPECT_EQ(caret.position.y, 9);
  w.ShowCaret();  // stays at 0
  w.HideCaret();
  PlatformGetCaret(&caret);
  // The show at 0 did nothing, so one hide brings the count back to 1.
  EXPECT_EQ(caret.hideCount, 1);
  EXPECT_EQ(CWnd::GetCaretPos().x, 7);

  other.CreateSolidCaret(1, 20);  // one caret: the old one goes
  PlatformGetCaret(&caret);
  EXPECT_EQ(caret.owner, Handle(other));
  EXPECT_FALSE(caret.grey);
  // The new caret starts at 0, 0 rather than at the old caret's position.
  EXPECT_EQ(caret.position.x, 0);
  other.DestroyWindow();  // a window's caret goes with it
  EXPECT_FALSE(PlatformGetCaret(&caret));
  EXPECT_FALSE(DestroyCaret());
}

TEST_F(Paint, CoordinatesFollowTheWindowTree) {
  CWnd top, child, grandchild;
  top.Create("Test", "", WS_VISIBLE, RECT{100, 50, 400, 350}, nullptr, 1);
  // Child rectangles are relative to the parent's client area.
  child.Create("Test", "", WS_VISIBLE | WS_CHILD, RECT{10, 20, 110, 120}, &top, 2);
  grandchild.Create("Test", "", WS_VISIBLE | WS_CHILD, RECT{1, 2, 11, 12}, &child, 3);
  POINT p{3, 4};
  grandchild.ClientToScreen(&p);
  EXPECT_EQ(p.x, 100 + 10 + 1 + 3);
  EXPECT_EQ(p.y, 50 + 20 + 2 + 4);
  child.ScreenToClient(&p);
  EXPECT_EQ(p.x, 1 + 3);
  EXPECT_EQ(p.y, 2 + 4);
  RECT r;
  ASSERT_TRUE(GetWindowRect(Handle(child), &r));
  // The window rect is in screen coordinates: 100 + 10 = 110 and 50 + 20 = 70.
  EXPECT_EQ(r, (RECT{110, 70, 210, 170}));
  ASSERT_TRUE(GetClientRect(Handle(child), &r));
  EXPECT_EQ(r, (RECT{0, 0, 100, 100}));
  RECT c{0, 0, 10, 10};
  grandchild.ClientToScreen(&c);
  // The RECT form converts both corners: 100 + 10 + 1 = 111 and 50 + 20 + 2 = 72.
  EXPECT_EQ(c, (RECT{111, 72, 121, 82}));

  PlatformDeviceCaps caps{96, 96, 1280, 720, 32};
  PlatformSetScreenCaps(&caps);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 720);
  // An index the layer does not know gives 0.
  EXPECT_EQ(GetSystemMetrics(99), 0);
}

TEST_F(Paint, TheRecordKeepsWindowCalls) {
  PaintedWindow w;
  w.Create("Test", "", WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, 1);
  w.UpdateWindow();
  // Calls are recorded from here on, so the first paint above is not in the list.
  PlatformRecordDrawCalls(TRUE);
  RECT r{1, 2, 3, 4}, clip{0, 0, 10, 8};
  w.InvalidateRect(&r, FALSE);
  w.Invalidate();
  w.ScrollWindow(0, -3, nullptr, &clip);
  w.CreateGrayCaret(1, 16);
  CWnd::SetCaretPos(POINT{5, 6});
  w.UpdateWindow();
  std::vector<PlatformDrawCall> calls = PlatformDrawCalls();
  std::vector<int> kinds;
  for (const PlatformDrawCall& c : calls) kinds.push_back(c.kind);
  EXPECT_EQ(kinds, (std::vector<int>{PLATFORM_DRAW_INVALIDATE, PLATFORM_DRAW_INVALIDATE, PLATFORM_DRAW_SCROLLWINDOW,
                                     PLATFORM_DRAW_CREATECARET, PLATFORM_DRAW_SETCARETPOS, PLATFORM_DRAW_BEGINPAINT,
                                     PLATFORM_DRAW_FILLRECT, PLATFORM_DRAW_ENDPAINT}));
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_TRUE(calls[0].hasRect);
  EXPECT_EQ(calls[0].rect, r);
  // flags carries the erase argument: 0 for InvalidateRect with FALSE, 1 for Invalidate.
  EXPECT_EQ(calls[0].flags, 0u);
  EXPECT_FALSE(calls[1].hasRect);
  EXPECT_EQ(calls[1].flags, 1u);
  EXPECT_EQ(calls[2].y, -3);
  EXPECT_FALSE(calls[2].hasRect);
  EXPECT_TRUE(calls[2].hasClip);
  EXPECT_EQ(calls[2].clip, clip);
  // For this grey caret, the creation record has flags 1 and its height in cy.
  EXPECT_EQ(calls[3].flags, 1u);
  EXPECT_EQ(calls[3].cy, 16);
  EXPECT_EQ(calls[4].x, 5);
  // Invalidate made the whole 10 by 10 client area pending, so BeginPaint's rectangle covers all
  // of it.
  EXPECT_EQ(calls[5].rect, (RECT{0, 0, 10, 10}));
  EXPECT_EQ(calls[6].dcKind, PLATFORM_DC_WINDOW);
  EXPECT_EQ(calls[6].window, Handle(w));
  EXPECT_EQ(calls[6].clipBox, (RECT{0, 0, 10, 10}));
  for (const PlatformDrawCall& c : calls) EXPECT_EQ(c.window, Handle(w));
}

namespace {

// Reads the four bytes starting at at as a big-endian number, the way PNG stores lengths and
// sizes.
uint32_t Be32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<BYTE>(b[at])) << 24 | static_cast<uint32_t>(static_cast<BYTE>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<BYTE>(b[at + 2])) << 8 | static_cast<BYTE>(b[at + 3]);
}

// Computes the CRC-32 that PNG uses, bit by bit with the reflected polynomial, over the bytes from
// from up to to. The expression 0u - (c & 1) is all ones when the low bit is set and zero
// otherwise, which makes the XOR conditional without a branch.
uint32_t Crc(const std::string& b, size_t from, size_t to) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < to; ++i) {
    c ^= static_cast<BYTE>(b[i]);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// The RGB rows of a PNG file of stored deflate blocks; empty when any
// check fails.
std::string ReadStoredPng(const std::string& png, uint32_t* width, uint32_t* height) {
  // The eight-byte PNG signature must come first.
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return "";
  std::string z;
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC over type and data: 12
  // bytes besides the data. A truncated or damaged chunk rejects the whole file.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t n = Be32(png, at);
    if (at + 12 + n > png.size() || Crc(png, at + 4, at + 8 + n) != Be32(png, at + 8 + n)) return "";
    const std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      *width = Be32(png, at + 8);
      *height = Be32(png, at + 12);
      // The five bytes after width and height must match exactly, so any other bit depth, colour
      // type, compression, filter or interlace is refused.
      if (png.substr(at + 16, 5) != std::string("\x08\x02\x00\x00\x00", 5)) return "";
    }
    // IDAT data is joined in order into one zlib stream.
    if (type == "IDAT") z += png.substr(at + 8, n);
    at += 12 + n;
  }
  // The stream must be at least 6 bytes long and start with a two-byte zlib header whose
  // big-endian value is a multiple of 31.
  if (z.size() < 6 || ((static_cast<BYTE>(z[0]) << 8) | static_cast<BYTE>(z[1])) % 31 != 0) return "";
  std::string raw;
  size_t at = 2;
  // Reads stored blocks until one has its final bit set. Each block starts with one byte whose
  // type bits must be zero, then LEN and NLEN little-endian, with NLEN the complement of LEN.
  for (bool last = false; !last;) {
    if (at + 5 > z.size()) return "";
    last = z[at] & 1;
    const size_t len = static_cast<BYTE>(z[at + 1]) | static_cast<size_t>(static_cast<BYTE>(z[at + 2])) << 8;
    const size_t nlen = static_cast<BYTE>(z[at + 3]) | static_cast<size_t>(static_cast<BYTE>(z[at + 4])) << 8;
    if ((z[at] & 6) != 0 || (len ^ nlen) != 0xFFFF || at + 5 + len > z.size()) return "";
    raw += z.substr(at + 5, len);
    at += 5 + len;
  }
  // Computes Adler-32 over the inflated bytes, modulo 65521 as zlib defines it.
  uint32_t a = 1, b = 0;
  for (char c : raw) {
    a = (a + static_cast<BYTE>(c)) % 65521;
    b = (b + a) % 65521;
  }
  // The checksum must be the stream's last four bytes, big-endian, with nothing after it.
  if (at + 4 != z.size() || Be32(z, at) != ((b << 16) | a)) return "";
  return raw;
}

}  // namespace

TEST_F(Paint, SurfacesAndBitmapsWriteAsPngFiles) {
  testsupport::TempFolder dir;
  PaintedWindow w;
  w.Create("Test", "", WS_VISIBLE, RECT{0, 0, 3, 2}, nullptr, 1);
  w.ValidateRect(nullptr);
  RECT left{0, 0, 1, 2};
  w.InvalidateRect(&left, FALSE);
  w.UpdateWindow();  // red on the left, the rest unpainted (magenta)
  const std::string path = dir.Path("window.png");
  ASSERT_TRUE(PlatformWriteWindowPng(Handle(w), path.c_str()));
  uint32_t width = 0, height = 0;
  std::string rows = ReadStoredPng(testsupport::ReadWholeFile(path), &width, &height);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);
  // Each row is a filter byte of 0 followed by three bytes per pixel: 1 + 3 * 3 = 10 bytes.
  const std::string row("\x00\xFF\x00\x00\xFF\x00\xFF\xFF\x00\xFF", 10);
  EXPECT_EQ(rows, row + row);

  // A bitmap big enough for more than one stored block.
  MemoryCanvas canvas(200, 120, kBlue);
  const std::string big = dir.Path("bitmap.png");
  ASSERT_TRUE(PlatformWriteBitmapPng(canvas.bitmap, big.c_str()));
  rows = ReadStoredPng(testsupport::ReadWholeFile(big), &width, &height);
  ASSERT_EQ(rows.size(), 120u * (1 + 3 * 200));
  // The first pixel after the filter byte has the canvas colour.
  EXPECT_EQ(rows.substr(1, 3), std::string("\x00\x00\xFF", 3));

  // A null window or bitmap writes nothing and reports failure.
  EXPECT_FALSE(PlatformWriteWindowPng(nullptr, path.c_str()));
  EXPECT_FALSE(PlatformWriteBitmapPng(nullptr, path.c_str()));
  const std::string nowhere = dir.Path("missing/x.png");
  EXPECT_FALSE(PlatformWriteWindowPng(Handle(w), nowhere.c_str()));
  EXPECT_FALSE(PlatformFileExists(nowhere.c_str()));
}
