// Device-dependent bitmaps that keep their rows, the rows of the drawing
// layer's bitmaps, the window of a DC and mapping modes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi.h"
#include "platform/paint.h"

namespace {

using Bytes = std::vector<BYTE>;

// Reads a bitmap's rows as GetBitmapBits returns them, sizing the buffer from the BITMAP that
// GetObjectA reports as bmWidthBytes times bmHeight. A short copy fails the test through
// EXPECT_EQ, but the buffer is still returned, so the caller's comparison also reports the
// mismatch.
Bytes Rows(HBITMAP bitmap) {
  BITMAP bm{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  Bytes rows(static_cast<size_t>(bm.bmWidthBytes) * static_cast<size_t>(bm.bmHeight));
  EXPECT_EQ(GetBitmapBits(bitmap, static_cast<LONG>(rows.size()), rows.data()), static_cast<LONG>(rows.size()));
  return rows;
}

// Each case's stride is the bytes its pixels use, rounded up to an even count. For example, 1 bit
// by 17 pixels uses 3 bytes and is stored in 4, and 24 bits by 3 pixels uses 9 bytes and is stored
// in 10.
TEST(DeviceBitmaps, KeepTheirRowsAtEveryDepth) {
  struct Case {
    UINT bpp;
    int width;
    LONG stride;
  } cases[] = {{1, 17, 4}, {4, 5, 4}, {8, 3, 4}, {16, 3, 6}, {24, 3, 10}, {32, 2, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    const int height = 2;
    // Bytes in a row that hold pixel bits: (17 * 1 + 7) / 8 = 3 for the 1-bit case, so byte 3 of
    // each 4-byte row is padding.
    const size_t used = (static_cast<size_t>(c.width) * c.bpp + 7) / 8;
    Bytes given(static_cast<size_t>(c.stride) * height);
    Bytes expected(given.size(), 0);
    for (size_t i = 0; i < given.size(); ++i) {
      // Each byte gets a different value, wrapping within BYTE, so a byte copied to the wrong
      // place shows up in the comparison.
      given[i] = static_cast<BYTE>(0x91 + i * 13);
      if (i % static_cast<size_t>(c.stride) < used) expected[i] = given[i];  // padding reads as zero
    }
    // The count taken before the three bitmaps are made lets the test check that each one is
    // counted and that DeleteObject gives each one back.
    const long objects = PlatformLiveGdiObjectCount();
    HBITMAP bitmap = CreateBitmap(c.width, height, 1, c.bpp, given.data());
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    // A device bitmap reports type 0 and no pointer to its rows, so its rows can be read only
    // through GetBitmapBits.
    EXPECT_EQ(bm.bmType, 0);
    EXPECT_EQ(bm.bmWidth, c.width);
    EXPECT_EQ(bm.bmHeight, height);
    EXPECT_EQ(bm.bmWidthBytes, c.stride);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, c.bpp);
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_EQ(Rows(bitmap), expected);

    // The same from a description whose rows lie further apart.
    Bytes spaced;
    // Copies each row's used bytes and adds 3 filler bytes of 0xEE. The description's stride is
    // therefore used + 3: 12 for 24 bits by 3 pixels, against a stored stride of 10. The filler
    // must be dropped and the padding zeroed.
    for (int r = 0; r < height; ++r) {
      spaced.insert(spaced.end(), given.begin() + r * c.stride, given.begin() + r * c.stride + static_cast<long>(used));
      spaced.insert(spaced.end(), 3, 0xEE);
    }
    // The fields follow the BITMAP order: type, width, height, bytes per row, planes, bits per
    // pixel and rows.
    BITMAP desc{0, c.width, height, static_cast<LONG>(used + 3), 1, static_cast<WORD>(c.bpp), spaced.data()};
    HBITMAP indirect = CreateBitmapIndirect(&desc);
    ASSERT_NE(indirect, nullptr);
    EXPECT_EQ(Rows(indirect), expected);

    // No rows: every byte zero.
    HBITMAP blank = CreateBitmap(c.width, height, 1, c.bpp, nullptr);
    // With no rows given, the padding and the pixels both read as zero.
    EXPECT_EQ(Rows(blank), Bytes(expected.size(), 0));

    // Exactly the three bitmaps made in this case are live; none were made by GetObjectA or
    // GetBitmapBits.
    EXPECT_EQ(PlatformLiveGdiObjectCount(), objects + 3);
    for (HBITMAP b : {bitmap, indirect, blank}) EXPECT_TRUE(DeleteObject(b));
    EXPECT_EQ(PlatformLiveGdiObjectCount(), objects);
  }
}

// Each case has a side of zero or less, planes other than 1, a depth outside 1, 4, 8, 16, 24 and
// 32, or a 32-bit size of 20000 by 20000 pixels whose rows would need 1.6 billion bytes.
TEST(DeviceBitmaps, RefuseWhatCannotBeMade) {
  struct Case {
    int width, height;
    UINT planes, bpp;
  } cases[] = {{0, 1, 1, 8}, {1, 0, 1, 8}, {-1, 1, 1, 8}, {1, -5, 1, 8}, {4, 4, 2, 8},
               {4, 4, 0, 8}, {4, 4, 1, 2}, {4, 4, 1, 0}, {4, 4, 1, 64}, {20000, 20000, 1, 32}};
  for (const Case& c : cases) {
    EXPECT_EQ(CreateBitmap(c.width, c.height, c.planes, c.bpp, nullptr), nullptr)
        << c.width << "x" << c.height << " " << c.planes << " planes " << c.bpp << " bits";
  }
  // A null description and a bmType other than 0 are refused.
  EXPECT_EQ(CreateBitmapIndirect(nullptr), nullptr);
  BYTE rows[8] = {};
  BITMAP wrongType{1, 4, 2, 4, 1, 8, rows};
  EXPECT_EQ(CreateBitmapIndirect(&wrongType), nullptr);
  BITMAP shortRows{0, 4, 2, 3, 1, 8, rows};  // 4 pixels of 8 bits need 4 bytes
  EXPECT_EQ(CreateBitmapIndirect(&shortRows), nullptr);
}

// GetBitmapBits copies the smaller of the requested count and the bitmap's 8 bytes, and returns
// what it copied. Asking for 3 fills out[0] to out[2] and leaves out[3] at 0, and asking for 100
// returns 8.
TEST(DeviceBitmaps, BitsQueryCopiesWhatFits) {
  const BYTE given[] = {1, 2, 3, 4, 5, 6, 7, 8};
  HBITMAP bitmap = CreateBitmap(4, 2, 1, 8, given);
  BYTE out[8] = {};
  EXPECT_EQ(GetBitmapBits(bitmap, 3, out), 3);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(GetBitmapBits(bitmap, 100, out), 8);
  // A null buffer, a negative count, a deleted handle and a null handle each copy nothing and
  // return 0.
  EXPECT_EQ(GetBitmapBits(bitmap, 8, nullptr), 0);
  EXPECT_EQ(GetBitmapBits(bitmap, -1, out), 0);
  DeleteObject(bitmap);
  EXPECT_EQ(GetBitmapBits(bitmap, 8, out), 0) << "a deleted bitmap";
  EXPECT_EQ(GetBitmapBits(nullptr, 8, out), 0);
}

// Each case draws one pixel in the left colour and one in white on a 2 by 1 bitmap, then checks
// the raw bytes at that depth. At 32 bits, for example, each pixel is blue, green, red and a zero
// fourth byte, so red is 0, 0, FF, 0.
TEST(DeviceBitmaps, DrawingLayerBitmapsGiveTheirRows) {
  struct Case {
    int bitsPixel;
    COLORREF left;
    Bytes rows;  // 2 by 1 pixels: the left colour, then white
  } cases[] = {
      {32, RGB(0xFF, 0, 0), {0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0}},
      {16, RGB(0xFF, 0, 0), {0x00, 0x7C, 0xFF, 0x7F}},  // 5-5-5, little-endian
      {8, RGB(0xFF, 0, 0), {0xE0, 0xFF}},                // 3-3-2
      {1, RGB(0, 0, 0), {0x40, 0x00}},                   // black 0, white 1, the high bit first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitsPixel);
    // CreateCompatibleBitmap takes its depth from the screen caps set here, so each case's bitmap
    // has that case's depth. The 1-bit case builds its bitmap with CreateBitmap and leaves the
    // screen at 32.
    PlatformDeviceCaps caps{96, 96, 1920, 1080, c.bitsPixel == 1 ? 32 : c.bitsPixel};
    PlatformSetScreenCaps(&caps);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = c.bitsPixel == 1 ? CreateBitmap(2, 1, 1, 1, nullptr) : CreateCompatibleBitmap(screen, 2, 1);
    ASSERT_NE(bitmap, nullptr);
    // SelectObject returns the DC's previous bitmap; a null return would mean the bitmap was not
    // taken and nothing would be drawn.
    HGDIOBJ old = SelectObject(dc, bitmap);
    ASSERT_NE(old, nullptr) << "the bitmap goes into a memory DC";
    HBRUSH red = CreateSolidBrush(c.left);
    const RECT left{0, 0, 1, 1}, right{1, 0, 2, 1};
    FillRect(dc, &left, red);
    FillRect(dc, &right, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The DC's first bitmap goes back in before the rows are read and before the drawn bitmap is
    // deleted.
    SelectObject(dc, old);
    EXPECT_EQ(Rows(bitmap), c.rows);
    DeleteObject(red);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
  // A null pointer resets the screen caps, so later tests do not see the last case's depth.
  PlatformSetScreenCaps(nullptr);
}

TEST(DeviceBitmaps, RowsDrawnOverAreTheDrawnPixels) {
  // The fourth byte of a 32-bit pixel is kept only while nothing draws.
  const BYTE rows[] = {1, 2, 3, 0x7F, 4, 5, 6, 0x7F};
  HBITMAP bitmap = CreateBitmap(2, 1, 1, 32, rows);
  // Untouched rows come back byte for byte, 0x7F included.
  EXPECT_EQ(Rows(bitmap), Bytes(rows, rows + 8));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  ASSERT_NE(old, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(0x30, 0x20, 0x10));
  const RECT second{1, 0, 2, 1};
  FillRect(dc, &second, brush);
  SelectObject(dc, old);
  // The brush's red, green and blue land in the second pixel as 10, 20, 30. Both fourth bytes now
  // read 0, including the first pixel's, which was not drawn over.
  EXPECT_EQ(Rows(bitmap), (Bytes{1, 2, 3, 0, 0x10, 0x20, 0x30, 0}));
  DeleteObject(brush);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

// Kept rows in blue, green, red order read back as the matching COLORREF through
// PlatformGetBitmapPixels.
TEST(DeviceBitmaps, KeptRowsDrawAsPixels) {
  const BYTE rows[] = {0x10, 0x20, 0x30, 0, 0xFF, 0xFF, 0xFF, 0};  // blue, green, red, 0
  HBITMAP bitmap = CreateBitmap(2, 1, 1, 32, rows);
  PlatformPixels pixels = PlatformGetBitmapPixels(bitmap);
  ASSERT_EQ(pixels.width, 2);
  EXPECT_EQ(pixels.At(0, 0), RGB(0x30, 0x20, 0x10));
  EXPECT_EQ(pixels.At(1, 0), RGB(0xFF, 0xFF, 0xFF));
  DeleteObject(bitmap);
}

// ---- The window of a DC ----

TEST(WindowOfDc, OnlyAWindowsDcHasOne) {
  // A popup window is created so that GetDC has a real window to hand back through WindowFromDC.
  CWnd window;
  window.Create("Static", "w", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0);
  HWND handle = window.GetSafeHwnd();
  HDC own = GetDC(handle);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(WindowFromDC(own), handle);
  ReleaseDC(handle, own);
  // Once released, the DC no longer maps to its window.
  EXPECT_EQ(WindowFromDC(own), nullptr) << "a released DC";

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  PlatformDeviceCaps caps{300, 300, 2000, 3000, 32};
  HDC device = PlatformCreateDeviceDC(&caps);
  // The screen DC, memory DCs and device DCs have no window; nor does a null DC.
  EXPECT_EQ(WindowFromDC(screen), nullptr);
  EXPECT_EQ(WindowFromDC(memory), nullptr);
  EXPECT_EQ(WindowFromDC(device), nullptr);
  EXPECT_EQ(WindowFromDC(nullptr), nullptr);
  DeleteDC(device);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// ---- Mapping modes ----

class Mapping : public ::testing::Test {
 protected:
  // Each test starts from a new memory DC in the default MM_TEXT mode and deletes it afterwards.
  void SetUp() override { dc_ = CreateCompatibleDC(nullptr); }
  void TearDown() override { DeleteDC(dc_); }
  // Converts one point, failing the test if LPtoDP refuses it; DPtoLP is used the same way below.
  POINT ToDevice(int x, int y) {
    POINT p{x, y};
    EXPECT_TRUE(LPtoDP(dc_, &p, 1));
    return p;
  }
  POINT ToLogical(int x, int y) {
    POINT p{x, y};
    EXPECT_TRUE(DPtoLP(dc_, &p, 1));
    return p;
  }
  HDC dc_ = nullptr;
};

// Compares both coordinates, so each point check is a single EXPECT_TRUE.
bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// In MM_TEXT, device = logical - window origin + viewport origin: 15 - 10 + 3 = 8 and 25 - 20 + 4
// = 9.
TEST_F(Mapping, TextModeMovesByTheOriginsAndKeepsOneToOne) {
  EXPECT_EQ(GetMapMode(dc_), MM_TEXT);
  SIZE extent{};
  // The call succeeds and reports the old extent of 1, but the extent stays 1.
  EXPECT_TRUE(SetWindowExtEx(dc_, 5, 7, &extent));
  EXPECT_EQ(extent.cx, 1);
  EXPECT_TRUE(GetWindowExtEx(dc_, &extent));
  EXPECT_EQ(extent.cx, 1) << "extents are fixed in MM_TEXT";
  POINT old{};
  EXPECT_TRUE(SetWindowOrgEx(dc_, 10, 20, &old));
  EXPECT_TRUE(Same(old, POINT{0, 0}));
  EXPECT_TRUE(SetViewportOrgEx(dc_, 3, 4, nullptr));
  EXPECT_TRUE(Same(ToDevice(15, 25), POINT{8, 9}));
  EXPECT_TRUE(Same(ToLogical(8, 9), POINT{15, 25}));
}

// device = (logical - window origin) * viewport extent / window extent + viewport origin. For (2,
// 3): x = (2 - 1) * 6 / 3 + 100 = 102 and y = (3 - 1) * -8 / 4 + 200 = 196. The negative viewport
// extent flips y.
TEST_F(Mapping, AnisotropicScalesEachAxisWithRounding) {
  EXPECT_EQ(SetMapMode(dc_, MM_ANISOTROPIC), MM_TEXT);
  EXPECT_EQ(GetMapMode(dc_), MM_ANISOTROPIC);
  SIZE extent{};
  EXPECT_TRUE(GetViewportExtEx(dc_, &extent));
  EXPECT_EQ(extent.cx, 1) << "the extents of MM_TEXT carry over";
  EXPECT_TRUE(SetWindowExtEx(dc_, 3, 4, nullptr));
  EXPECT_TRUE(SetViewportExtEx(dc_, 6, -8, nullptr));
  EXPECT_TRUE(SetWindowOrgEx(dc_, 1, 1, nullptr));
  EXPECT_TRUE(SetViewportOrgEx(dc_, 100, 200, nullptr));
  struct Case {
    POINT logical, device;
  } cases[] = {{{1, 1}, {100, 200}}, {{2, 3}, {102, 196}}, {{-2, -1}, {94, 204}}};
  for (const Case& c : cases) {
    EXPECT_TRUE(Same(ToDevice(c.logical.x, c.logical.y), c.device)) << c.logical.x << "," << c.logical.y;
    EXPECT_TRUE(Same(ToLogical(c.device.x, c.device.y), c.logical)) << c.device.x << "," << c.device.y;
  }
  // Halves round away from zero, as MulDiv rounds.
  SetWindowOrgEx(dc_, 0, 0, nullptr);
  SetViewportOrgEx(dc_, 0, 0, nullptr);
  SetWindowExtEx(dc_, 2, 2, nullptr);
  SetViewportExtEx(dc_, 1, 1, nullptr);
  // With a 1/2 scale, 3 gives 1.5, which becomes 2, and -3 gives -1.5, which becomes -2. For (1,
  // 2), 0.5 becomes 1 and 2 / 2 is exactly 1.
  EXPECT_TRUE(Same(ToDevice(3, -3), POINT{2, -2}));
  EXPECT_TRUE(Same(ToDevice(1, 2), POINT{1, 1}));

  // Several points at once.
  POINT points[] = {{4, 6}, {-4, 8}};
  // Each point in the array is converted in place: (4, 6) becomes (2, 3) and (-4, 8) becomes (-2,
  // 4).
  EXPECT_TRUE(LPtoDP(dc_, points, 2));
  EXPECT_TRUE(Same(points[0], POINT{2, 3}) && Same(points[1], POINT{-2, 4}));

  // Back to MM_TEXT: one to one again.
  EXPECT_EQ(SetMapMode(dc_, MM_TEXT), MM_ANISOTROPIC);
  // SetMapMode returned the old mode, and the 1/2 extents no longer apply.
  EXPECT_TRUE(Same(ToDevice(3, -3), POINT{3, -3}));
}

TEST_F(Mapping, BadArgumentsAreRefused) {
  // An unknown mode returns 0 and leaves the mode as it was.
  EXPECT_EQ(SetMapMode(dc_, 99), 0);
  EXPECT_EQ(GetMapMode(dc_), MM_TEXT);
  SetMapMode(dc_, MM_ANISOTROPIC);
  // A zero extent on either axis is refused, and the extents stay at the 1 by 1 carried over from
  // MM_TEXT.
  EXPECT_FALSE(SetWindowExtEx(dc_, 0, 5, nullptr));
  EXPECT_FALSE(SetViewportExtEx(dc_, 5, 0, nullptr));
  SIZE extent{};
  GetWindowExtEx(dc_, &extent);
  EXPECT_EQ(extent.cx, 1);
  EXPECT_EQ(extent.cy, 1);

  POINT p{7, 7};
  // A null array and a negative count fail, and a count of zero succeeds. Along with the null-DC
  // DPtoLP call, none of these change p.
  EXPECT_FALSE(LPtoDP(dc_, nullptr, 1));
  EXPECT_FALSE(LPtoDP(dc_, &p, -1));
  EXPECT_TRUE(LPtoDP(dc_, &p, 0));
  EXPECT_FALSE(DPtoLP(nullptr, &p, 1));
  EXPECT_TRUE(Same(p, POINT{7, 7}));
  EXPECT_FALSE(SetWindowOrgEx(nullptr, 1, 1, nullptr));
  EXPECT_FALSE(GetViewportOrgEx(nullptr, &p));
  EXPECT_EQ(SetMapMode(nullptr, MM_TEXT), 0);
}

// Saves an anisotropic mapping with viewport extent 2, window extent 1 and window origin 5. After
// the changes are undone by RestoreDC, (6, 7) maps to ((6 - 5) * 2, (7 - 5) * 2) = (2, 4).
TEST_F(Mapping, SaveAndRestoreKeepTheMapping) {
  SetMapMode(dc_, MM_ANISOTROPIC);
  SetViewportExtEx(dc_, 2, 2, nullptr);
  SetWindowOrgEx(dc_, 5, 5, nullptr);
  const int level = SaveDC(dc_);
  ASSERT_GT(level, 0);
  SetMapMode(dc_, MM_TEXT);
  SetWindowOrgEx(dc_, 0, 0, nullptr);
  ASSERT_TRUE(RestoreDC(dc_, level));
  EXPECT_EQ(GetMapMode(dc_), MM_ANISOTROPIC);
  EXPECT_TRUE(Same(ToDevice(6, 7), POINT{2, 4}));
}

}  // namespace
