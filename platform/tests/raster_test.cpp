// Blits with raster operations, between depths, stretched; DIB rows in and out.
#include "drawtest.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

void Fill(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The ternary operation bit by bit: bit (p << 2 | s << 1 | d) of the code.
COLORREF ByTable(BYTE code, COLORREF p, COLORREF s, COLORREF d) {
  COLORREF out = 0;
  for (int bit = 0; bit < 24; ++bit) {
    const int index = static_cast<int>(((p >> bit) & 1) << 2 | ((s >> bit) & 1) << 1 | ((d >> bit) & 1));
    out |= static_cast<COLORREF>((code >> index) & 1) << bit;
  }
  return out;
}

// A one-bit bitmap of the rows ('1' white, '0' black), each padded to 4 bytes.
HBITMAP MonoBitmap(const std::vector<std::string>& rows) {
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  const int stride = (w + 31) / 32 * 4;
  std::vector<BYTE> bits(static_cast<size_t>(stride * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '1')
        bits[static_cast<size_t>(y * stride + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
  HINSTANCE module = reinterpret_cast<HINSTANCE>(0x77);
  PlatformRegisterBitmapResource(module, 1, w, h, 1, bits.data());
  return LoadBitmapA(module, MAKEINTRESOURCE(1));
}

BITMAPINFO Header(LONG width, LONG height, WORD bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bits;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

class Raster : public DrawTest {};

}  // namespace

TEST_F(Raster, EveryTernaryOperationIsComputedBitByBit) {
  // Per byte, the pattern, source and destination bits meet in all eight
  // ways; the other pixels are arbitrary colours.
  const COLORREF pattern = 0xF0F0F0;
  const COLORREF sources[] = {0xCCCCCC, RGB(12, 200, 7), kWhite, kBlack};
  const COLORREF dests[] = {0xAAAAAA, RGB(99, 1, 250), kBlack, kWhite};
  MemoryCanvas source(4, 1), dest(4, 1);
  for (int i = 0; i < 4; ++i) Fill(source.dc, RECT{i, 0, i + 1, 1}, sources[i]);
  HBRUSH brush = CreateSolidBrush(pattern);
  HGDIOBJ old = SelectObject(dest.dc, brush);
  for (int code = 0; code < 256; ++code) {
    for (int i = 0; i < 4; ++i) Fill(dest.dc, RECT{i, 0, i + 1, 1}, dests[i]);
    const DWORD rop = static_cast<DWORD>(code) << 16 | 0x1234;  // the low word is not read
    ASSERT_TRUE(BitBlt(dest.dc, 0, 0, 4, 1, source.dc, 0, 0, rop));
    const PlatformPixels got = dest.Pixels();
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(got.At(i, 0), ByTable(static_cast<BYTE>(code), pattern, sources[i], dests[i]))
          << "code " << code << " pixel " << i;
  }
  SelectObject(dest.dc, old);
  DeleteObject(brush);
}

TEST_F(Raster, NamedOperationsAndOperationsWithoutASource) {
  struct Case {
    DWORD rop;
    COLORREF expected;  // source red, destination blue, brush green
  } cases[] = {
      {SRCCOPY, kRed},           {SRCPAINT, RGB(255, 0, 255)}, {SRCAND, kBlack},
      {SRCINVERT, RGB(255, 0, 255)}, {NOTSRCCOPY, RGB(0, 255, 255)}, {PATCOPY, RGB(0, 255, 0)},
      {PATINVERT, RGB(0, 255, 255)}, {DSTINVERT, RGB(255, 255, 0)},  {BLACKNESS, kBlack},
      {WHITENESS, kWhite},       {MERGECOPY, kBlack},          {0x00B8074A, RGB(0, 255, 0)},  // S ? D : P
  };
  MemoryCanvas source(1, 1, kRed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop);
    MemoryCanvas dest(1, 1, kBlue);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    HGDIOBJ old = SelectObject(dest.dc, green);
    EXPECT_TRUE(BitBlt(dest.dc, 0, 0, 1, 1, source.dc, 0, 0, c.rop));
    EXPECT_EQ(dest.Pixels().At(0, 0), c.expected);
    SelectObject(dest.dc, old);
    DeleteObject(green);
  }
  MemoryCanvas dest(1, 1, kBlue);
  EXPECT_TRUE(BitBlt(dest.dc, 0, 0, 1, 1, nullptr, 0, 0, DSTINVERT));  // needs no source
  EXPECT_EQ(dest.Pixels().At(0, 0), RGB(255, 255, 0));
  EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

TEST_F(Raster, BlitsKeepToTheSourceTheDestinationAndTheClip) {
  MemoryCanvas source(2, 2, kRed);
  MemoryCanvas dest(5, 4);
  IntersectClipRect(dest.dc, 0, 0, 5, 3);
  // Two pixels of the source lie outside it (x 2); the row y 3 is clipped.
  BitBlt(dest.dc, 2, 1, 3, 3, source.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(Picture(dest.Pixels(), {{kRed, 'r'}, {kWhite, '.'}}), ".....\n..rr.\n..rr.\n.....\n");
}

TEST_F(Raster, OneBitSourcesTakeTheDestinationsColours) {
  // The paragraph mark's way: black pixels take the brush, white ones keep
  // the destination, with the destination's text black and background white.
  HBITMAP mark = MonoBitmap({"0110", "1001"});
  HDC screen = GetDC(nullptr);
  HDC markDc = CreateCompatibleDC(screen);
  HGDIOBJ oldMark = SelectObject(markDc, mark);
  MemoryCanvas dest(4, 2, kBlue);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ oldBrush = SelectObject(dest.dc, red);
  EXPECT_TRUE(StretchBlt(dest.dc, 0, 0, 4, 2, markDc, 0, 0, 4, 2, 0x00B8074A));
  EXPECT_EQ(Picture(dest.Pixels(), {{kRed, 'r'}, {kBlue, 'b'}}), "rbbr\nbrrb\n");

  // SRCCOPY: 0 becomes the text colour, 1 the background colour.
  SetTextColor(dest.dc, RGB(1, 2, 3));
  SetBkColor(dest.dc, RGB(4, 5, 6));
  BitBlt(dest.dc, 0, 0, 4, 2, markDc, 0, 0, SRCCOPY);
  EXPECT_EQ(Picture(dest.Pixels(), {{RGB(1, 2, 3), 't'}, {RGB(4, 5, 6), 'k'}}), "tkkt\nkttk\n");

  // Into a one-bit bitmap: the source's background colour gives 1 (white).
  HBITMAP mono = MonoBitmap({"0000", "0000"});
  HDC monoDc = CreateCompatibleDC(screen);
  HGDIOBJ oldMono = SelectObject(monoDc, mono);
  SetBkColor(dest.dc, RGB(4, 5, 6));
  BitBlt(monoDc, 0, 0, 4, 2, dest.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(Picture(PlatformGetBitmapPixels(mono), {{kWhite, '1'}, {kBlack, '0'}}), "0110\n1001\n");

  SelectObject(dest.dc, oldBrush);
  SelectObject(markDc, oldMark);
  SelectObject(monoDc, oldMono);
  DeleteObject(red);
  DeleteObject(mark);
  DeleteObject(mono);
  DeleteDC(markDc);
  DeleteDC(monoDc);
  ReleaseDC(nullptr, screen);
}

TEST_F(Raster, StretchingSamplesPixelCentresAndMirrors) {
  MemoryCanvas source(3, 1);
  Fill(source.dc, RECT{0, 0, 1, 1}, kRed);
  Fill(source.dc, RECT{1, 0, 2, 1}, RGB(0, 255, 0));
  Fill(source.dc, RECT{2, 0, 3, 1}, kBlue);
  const std::vector<std::pair<COLORREF, char>> legend{{kRed, 'r'}, {RGB(0, 255, 0), 'g'}, {kBlue, 'b'}, {kWhite, '.'}};
  struct Case {
    int x, cx, x1, cx1;
    const char* row;
  } cases[] = {
      {0, 6, 0, 3, "rrggbb"},   // doubled
      {0, 3, 0, 3, "rgb..."},   // same size
      {0, 2, 0, 3, "rb...."},   // shrunk: centres 0.75 and 2.25
      {3, -3, 0, 3, "bgr..."},  // mirrored: the destination runs leftwards from x 3
      {0, 3, 3, -3, "bgr..."},  // or the source
      {0, 6, 1, 1, "gggggg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    MemoryCanvas dest(6, 1);
    EXPECT_TRUE(StretchBlt(dest.dc, c.x, 0, c.cx, 1, source.dc, c.x1, 0, c.cx1, 1, SRCCOPY));
    EXPECT_EQ(Picture(dest.Pixels(), legend), std::string(c.row) + "\n");
  }
}

TEST_F(Raster, GetDibitsWithBitCountZeroFillsOnlyTheHeader) {
  for (int bits : {32, 16}) {
    SCOPED_TRACE(bits);
    PlatformDeviceCaps caps{96, 96, 800, 600, bits};
    PlatformSetScreenCaps(&caps);
    MemoryCanvas canvas(5, 3);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    SelectObject(canvas.dc, canvas.old);  // the view reads a bitmap it has deselected
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 3, nullptr, &info, DIB_RGB_COLORS), 3);
    EXPECT_EQ(info.bmiHeader.biWidth, 5);
    EXPECT_EQ(info.bmiHeader.biHeight, 3);
    EXPECT_EQ(info.bmiHeader.biPlanes, 1);
    EXPECT_EQ(info.bmiHeader.biBitCount, bits);
    EXPECT_EQ(info.bmiHeader.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(info.bmiHeader.biSizeImage, bits == 32 ? 60u : 36u);  // rows of 20 or 12 bytes
    canvas.old = SelectObject(canvas.dc, canvas.bitmap);
  }
}

TEST_F(Raster, DibRowsRoundTripAt32And16Bits) {
  struct Case {
    int screenBits;
    WORD dibBits;
    COLORREF in, out;  // a colour drawn and what the rows give back
  } cases[] = {
      {32, 32, RGB(0x87, 0x4B, 0xFF), RGB(0x87, 0x4B, 0xFF)},
      {32, 16, RGB(0x87, 0x4B, 0xFF), RGB(0x84, 0x4A, 0xFF)},
      {16, 16, RGB(0x87, 0x4B, 0xFF), RGB(0x84, 0x4A, 0xFF)},
      {16, 32, RGB(0x87, 0x4B, 0xFF), RGB(0x84, 0x4A, 0xFF)},
      {32, 24, RGB(1, 2, 3), RGB(1, 2, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenBits << " " << c.dibBits);
    PlatformDeviceCaps caps{96, 96, 800, 600, c.screenBits};
    PlatformSetScreenCaps(&caps);
    MemoryCanvas canvas(3, 2, kWhite);
    Fill(canvas.dc, RECT{1, 0, 2, 1}, c.in);  // row 0 is the top row
    BITMAPINFO info = Header(3, 2, c.dibBits);
    const size_t stride = (3 * c.dibBits + 31) / 32 * 4;
    std::vector<BYTE> rows(stride * 2, 0xEE);
    ASSERT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.bmiHeader.biSizeImage, stride * 2);
    // Back through SetDIBitsToDevice onto a fresh canvas: the same pixels.
    MemoryCanvas back(3, 2, kBlack);
    EXPECT_EQ(SetDIBitsToDevice(back.dc, 0, 0, 3, 2, 0, 0, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
    const PlatformPixels p = back.Pixels();
    EXPECT_EQ(p.At(1, 0), c.out);
    EXPECT_EQ(p.At(0, 0), kWhite);
    EXPECT_EQ(p.At(1, 1), kWhite);
  }
}

TEST_F(Raster, SixteenBitRowsAreFiveFiveFiveBottomUp) {
  MemoryCanvas canvas(2, 2, kBlack);
  Fill(canvas.dc, RECT{0, 1, 1, 2}, RGB(0xFF, 0, 0));  // lower left: red
  Fill(canvas.dc, RECT{1, 1, 2, 2}, RGB(0, 0x08, 0xF8));
  Fill(canvas.dc, RECT{0, 0, 1, 1}, kWhite);  // upper left
  BITMAPINFO info = Header(2, 2, 16);
  BYTE rows[8];
  ASSERT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, rows, &info, DIB_RGB_COLORS), 2);
  // The first row is the bottom one: red 0x7C00, then green 1 blue 31 0x003F.
  const BYTE expected[8] = {0x00, 0x7C, 0x3F, 0x00, 0xFF, 0x7F, 0x00, 0x00};
  EXPECT_EQ(std::vector<BYTE>(rows, rows + 8), std::vector<BYTE>(expected, expected + 8));
  // A negative height asks for the rows top-down; `start` and `lines` pick rows.
  BITMAPINFO down = Header(2, -2, 16);
  BYTE one[4];
  ASSERT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 1, 5, one, &down, DIB_RGB_COLORS), 1);
  EXPECT_EQ(std::vector<BYTE>(one, one + 4), std::vector<BYTE>(expected, expected + 4));
  EXPECT_EQ(down.bmiHeader.biHeight, -2);
  BITMAPINFO eight = Header(2, 2, 8);
  EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, rows, &eight, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(canvas.dc, nullptr, 0, 2, rows, &info, DIB_RGB_COLORS), 0);
}

TEST_F(Raster, SetDibitsToDeviceCountsTheSourceYFromTheBottom) {
  // A 2 by 4 DIB, bottom-up: scan lines 0 (bottom) .. 3 (top) coloured by number.
  const COLORREF scan[4] = {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0), RGB(40, 0, 0)};
  std::vector<BYTE> rows(2 * 4 * 4);
  for (int s = 0; s < 4; ++s)
    for (int x = 0; x < 2; ++x) rows[static_cast<size_t>(s * 8 + x * 4 + 2)] = GetRValue(scan[s]);
  BITMAPINFO info = Header(2, 4, 32);
  const std::vector<std::pair<COLORREF, char>> legend{
      {scan[0], '0'}, {scan[1], '1'}, {scan[2], '2'}, {scan[3], '3'}, {kWhite, '.'}};
  struct Case {
    int ySrc;
    UINT start, lines;
    int drawn;
    const char* column;  // the destination's first column, top-down
  } cases[] = {
      {0, 0, 4, 2, "10.."},  // height 2 from the bottom: scans 1 (top) and 0
      {2, 0, 4, 2, "32.."},
      {1, 2, 2, 1, "2..."},  // the bits hold scans 2 and 3 only: scan 1 is not drawn
      {3, 0, 4, 1, ".3.."},  // scan 4 lies outside the DIB
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    MemoryCanvas dest(1, 4);
    const BYTE* bits = rows.data() + 8 * c.start;
    EXPECT_EQ(SetDIBitsToDevice(dest.dc, 0, 0, 1, 2, 1, c.ySrc, c.start, c.lines, bits, &info, DIB_RGB_COLORS),
              c.drawn);
    std::string column;
    for (char ch : Picture(dest.Pixels(), legend))
      if (ch != '\n') column += ch;
    EXPECT_EQ(column, c.column);
  }
  // A top-down DIB counts from the top.
  BITMAPINFO down = Header(2, -4, 32);
  MemoryCanvas dest(1, 4);
  SetDIBitsToDevice(dest.dc, 0, 1, 1, 2, 0, 1, 0, 4, rows.data(), &down, DIB_RGB_COLORS);
  EXPECT_EQ(Picture(dest.Pixels(), legend), ".\n1\n2\n.\n");
  // Bad headers draw nothing.
  BITMAPINFO bad = Header(2, 4, 12);
  EXPECT_EQ(SetDIBitsToDevice(dest.dc, 0, 0, 1, 1, 0, 0, 0, 4, rows.data(), &bad, DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBitsToDevice(dest.dc, 0, 0, 1, 1, 0, 0, 0, 4, nullptr, &info, DIB_RGB_COLORS), 0);
}
