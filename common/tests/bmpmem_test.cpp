// The bitmap memory block: byte-exact blocks, the rows a block gives back,
// malformed blocks, and what a failed save leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pellax/winfuncs.h"
#include "platform/memory.h"

namespace {

using Bytes = std::vector<BYTE>;

// Copies every byte of the block, sized by GlobalSize, so a test can compare a whole block at
// once; a block that cannot be locked gives that many zero bytes instead.
Bytes BlockBytes(HGLOBAL block) {
  Bytes out(GlobalSize(block));
  CGlobalLock<BYTE> p(block);
  if (p.Get() != nullptr && !out.empty()) std::memcpy(out.data(), p.Get(), out.size());
  return out;
}

// Builds a movable block holding exactly these bytes, so the reader can be fed blocks written by
// hand; an empty vector gives a zero-size block and skips the copy.
HGLOBAL MakeBlock(const Bytes& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  CGlobalLock<BYTE> p(block);
  if (!bytes.empty()) std::memcpy(p.Get(), bytes.data(), bytes.size());
  return block;
}

// The header of a block, little-endian.
Bytes Header(int width, int height, int bytesPerRow, int planes, int bitsPixel, int marker = 0x0100) {
  // Eighteen bytes: a 2-byte marker, then width, height and bytes per row of 4 bytes each, then
  // planes and bits per pixel of 2 each; the default marker 0x0100 comes out as 00 01, as the
  // bytes at the first test expect.
  Bytes b;
  // Writes the low n bytes of v, least significant first, so a negative int cast to uint32_t, such
  // as -16, comes out as F0 FF FF FF.
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(marker), 2);
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(static_cast<uint32_t>(bytesPerRow), 4);
  put(static_cast<uint32_t>(planes), 2);
  put(static_cast<uint32_t>(bitsPixel), 2);
  return b;
}

// Cuts the bytes to n (or pads with zeros), used to make a header one byte short.
Bytes Cut(Bytes a, size_t n) {
  a.resize(n);
  return a;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The buffer is bmWidthBytes times bmHeight, so the bits come back with each row's padding, and
// GetBitmapBits must fill all of it.
Bytes BitmapBits(HBITMAP bitmap) {
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  Bytes bits(static_cast<size_t>(bm.bmWidthBytes) * static_cast<size_t>(bm.bmHeight));
  EXPECT_EQ(GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data()), static_cast<LONG>(bits.size()));
  return bits;
}

// A GetObjectA result of sizeof bm shows the handle describes a bitmap.
BITMAP Describe(HBITMAP bitmap) {
  BITMAP bm{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  return bm;
}

// Sixteen 1-bit pixels make 2 bytes per row, so 2 rows give 4 bytes after the 18-byte header: 22
// bytes in all.
TEST(SaveBmpToMem, OneBitSixteenByTwoIsTheHeaderAndFourBytes) {
  const BYTE rows[] = {0xA5, 0x0F, 0x33, 0xF0};
  HBITMAP bitmap = CreateBitmap(16, 2, 1, 1, rows);
  ASSERT_NE(bitmap, nullptr);
  HGLOBAL block = SaveBmpToMem(bitmap);
  ASSERT_NE(block, nullptr);
  // The low byte of GlobalFlags is the lock count; 0 means the block is handed back unlocked.
  EXPECT_EQ(GlobalFlags(block) & 0xFF, 0u) << "handed back unlocked";
  const Bytes expected = {0x00, 0x01, 16, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0xA5, 0x0F, 0x33, 0xF0};
  EXPECT_EQ(BlockBytes(block), expected);
  GlobalFree(block);
  DeleteObject(bitmap);
}

// A bitmap compatible with the screen; the expected header says 32 bits per pixel, so 3 pixels
// make 12 bytes per row.
TEST(SaveBmpToMem, DrawingLayerBitmapGoesToABlockAndBack) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 2);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
  const RECT pixel{1, 0, 2, 1};
  FillRect(dc, &pixel, brush);
  const RECT corner{2, 1, 3, 2};
  FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SelectObject(dc, old);

  HGLOBAL block = SaveBmpToMem(bitmap);
  ASSERT_NE(block, nullptr);
  // The filled pixel (1, 0) is stored as 33 22 11 00 and the white corner (2, 1) as FF FF FF 00;
  // every other pixel is expected to stay 0.
  const Bytes rows = {0, 0, 0, 0, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0,  // blue, green, red, 0
                      0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
  EXPECT_EQ(BlockBytes(block), Concat(Header(3, 2, 12, 1, 32), rows));

  // First row 0 and a count of -1 ask for every row.
  HBITMAP back = ReadBmpFromMem(block, 0, -1);
  ASSERT_NE(back, nullptr);
  const BITMAP bm = Describe(back);
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(BitmapBits(back), rows);
  // Saving the bitmap read back must give the same bytes again, so the round trip loses nothing.
  HGLOBAL again = SaveBmpToMem(back);
  EXPECT_EQ(BlockBytes(again), BlockBytes(block));

  GlobalFree(again);
  GlobalFree(block);
  DeleteObject(back);
  DeleteObject(brush);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST(SaveBmpToMem, EveryDepthRoundTrips) {
  for (UINT bpp : {1u, 4u, 8u, 16u, 24u, 32u}) {
    SCOPED_TRACE(bpp);
    const int width = 5, height = 3;
    // Rows are rounded up to whole 16-bit words: for 4 bits, 5 pixels are 20 bits, (20 + 15) / 16
    // = 2 words, so 4 bytes; for 24 bits, 120 bits give 8 words, 16 bytes.
    const int stride = static_cast<int>(((width * bpp + 15) / 16) * 2);
    // The bytes the pixels actually touch: 20 bits need (20 + 7) / 8 = 3 bytes, leaving 1 byte of
    // padding out of 4.
    const size_t used = (width * bpp + 7) / 8;
    Bytes rows(static_cast<size_t>(stride * height));
    for (size_t i = 0; i < rows.size(); ++i)
      if (i % static_cast<size_t>(stride) < used) rows[i] = static_cast<BYTE>(i * 37 + bpp);  // padding stays 0
    HBITMAP bitmap = CreateBitmap(width, height, 1, bpp, rows.data());
    ASSERT_NE(bitmap, nullptr);
    HGLOBAL block = SaveBmpToMem(bitmap);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(BlockBytes(block), Concat(Header(width, height, stride, 1, static_cast<int>(bpp)), rows));
    HBITMAP back = ReadBmpFromMem(block, 0, -1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BitmapBits(back), rows);
    DeleteObject(back);
    GlobalFree(block);
    DeleteObject(bitmap);
  }
}

TEST(SaveBmpToMem, FailuresGiveNullAndLeaveNothing) {
  EXPECT_EQ(SaveBmpToMem(nullptr), nullptr);
  HBITMAP gone = CreateBitmap(4, 4, 1, 8, nullptr);
  DeleteObject(gone);
  EXPECT_EQ(SaveBmpToMem(gone), nullptr);
  HBRUSH brush = CreateSolidBrush(0);
  EXPECT_EQ(SaveBmpToMem(reinterpret_cast<HBITMAP>(brush)), nullptr) << "a brush is no bitmap";
  DeleteObject(brush);

  // Each allocation on the way fails in turn.
  HBITMAP bitmap = CreateBitmap(40, 30, 1, 24, nullptr);
  // The count of live blocks before the loop; each try must end with it again, so a failed save
  // frees whatever it had allocated.
  const long blocks = PlatformLiveBlockCount();
  bool ranThrough = false;
  // Makes the 1st, then the 2nd, and so on allocation of the save fail; a positive result from
  // disarming is taken as the failure never having struck, so the save ran through and a block is
  // expected.
  for (int n = 1; n < 50 && !ranThrough; ++n) {
    PlatformFailNthNextAllocation(n);
    HGLOBAL block = SaveBmpToMem(bitmap);
    ranThrough = PlatformFailNthNextAllocation(0) > 0;
    if (ranThrough) {
      ASSERT_NE(block, nullptr);
      GlobalFree(block);
    } else {
      EXPECT_EQ(block, nullptr) << "allocation " << n;
    }
    EXPECT_EQ(PlatformLiveBlockCount(), blocks) << "allocation " << n;
  }
  // Fifty tries must be enough to get past every allocation the save makes.
  EXPECT_TRUE(ranThrough);
  DeleteObject(bitmap);
}

// A block of a 10-row, 8-bit bitmap two pixels wide whose row r holds r, r + 100.
class TenRows : public ::testing::Test {
 protected:
  // Two 8-bit pixels are 2 bytes, already a whole word, so the rows hold no padding and row r is
  // just r, r + 100.
  void SetUp() override {
    Bytes rows;
    for (int r = 0; r < 10; ++r) rows.insert(rows.end(), {static_cast<BYTE>(r), static_cast<BYTE>(r + 100)});
    bitmap_ = CreateBitmap(2, 10, 1, 8, rows.data());
    block_ = SaveBmpToMem(bitmap_);
    ASSERT_NE(block_, nullptr);
  }
  void TearDown() override {
    GlobalFree(block_);
    DeleteObject(bitmap_);
  }
  HBITMAP bitmap_ = nullptr;
  HGLOBAL block_ = nullptr;
};

// A negative count reads to the last row, a count past the end is cut ({9, 5} gives row 9), and a
// first row outside 0 to 9 or a count of 0 gives null.
TEST_F(TenRows, ReadsTheRowsAsked) {
  struct Case {
    int first, count;
    std::vector<int> rows;  // empty: null
  } cases[] = {
      {8, -1, {8, 9}},  {3, 2, {3, 4}},   {9, 5, {9}},         {0, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {0, 1, {0}},      {10, 1, {}},      {-1, 1, {}},         {0, 0, {}},
      {5, -7, {5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ", " + std::to_string(c.count));
    HBITMAP part = ReadBmpFromMem(block_, c.first, c.count);
    if (c.rows.empty()) {
      EXPECT_EQ(part, nullptr);
      continue;
    }
    ASSERT_NE(part, nullptr);
    const BITMAP bm = Describe(part);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, static_cast<LONG>(c.rows.size()));
    Bytes expected;
    for (int r : c.rows) expected.insert(expected.end(), {static_cast<BYTE>(r), static_cast<BYTE>(r + 100)});
    EXPECT_EQ(BitmapBits(part), expected);
    DeleteObject(part);
  }
  // After every read, successful or not, the block's lock count is back to 0.
  EXPECT_EQ(GlobalFlags(block_) & 0xFF, 0u) << "the block is unlocked again";
  int width = -1, height = -1;
  // GetMemBmpExt reports the size from the header; the later call with null pointers must be
  // accepted.
  GetMemBmpExt(block_, &width, &height);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 10);
  GetMemBmpExt(block_, nullptr, nullptr);
}

// The header says 5 bytes per row, but a bitmap row of three 8-bit pixels is 4 bytes; only the 3
// pixel bytes of row 1 are copied, so the padding is 0, not 0xEE.
TEST(ReadBmpFromMem, RowsWiderThanNeededAreCutToTheBitmapsRows) {
  // Three 8-bit pixels in rows of 5 bytes, as another writer may store them.
  const Bytes rows = {1, 2, 3, 0xEE, 0xEE, 4, 5, 6, 0xEE, 0xEE};
  HGLOBAL block = MakeBlock(Concat(Header(3, 2, 5, 1, 8), rows));
  HBITMAP bitmap = ReadBmpFromMem(block, 1, 1);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Describe(bitmap).bmWidthBytes, 4);
  EXPECT_EQ(BitmapBits(bitmap), (Bytes{4, 5, 6, 0}));
  DeleteObject(bitmap);
  GlobalFree(block);
}

TEST(ReadBmpFromMem, MalformedBlocksGiveNullAndNoSize) {
  const Bytes twoRows = {0xA5, 0x0F, 0x33, 0xF0};
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"17 bytes", Cut(Header(16, 2, 2, 1, 1), 17)},
      {"no marker", Concat(Header(16, 2, 2, 1, 1, 0x0001), twoRows)},
      {"width 0", Concat(Header(0, 2, 2, 1, 1), twoRows)},
      {"negative width", Concat(Header(-16, 2, 2, 1, 1), twoRows)},
      {"height 0", Concat(Header(16, 0, 2, 1, 1), twoRows)},
      {"negative height", Concat(Header(16, -2, 2, 1, 1), twoRows)},
      {"planes 0", Concat(Header(16, 2, 2, 0, 1), twoRows)},
      {"2 bits per pixel", Concat(Header(16, 2, 2, 1, 2), twoRows)},
      {"0 bits per pixel", Concat(Header(16, 2, 2, 1, 0), twoRows)},
      {"rows too short for the width", Concat(Header(17, 2, 2, 1, 1), twoRows)},
      {"0 bytes per row", Concat(Header(16, 2, 0, 1, 1), twoRows)},
      {"negative bytes per row", Concat(Header(16, 2, -2, 1, 1), twoRows)},
      {"a byte missing", Concat(Header(16, 2, 2, 1, 1), Bytes{0xA5, 0x0F, 0x33})},
      {"two planes, rows for one", Concat(Header(16, 2, 2, 2, 1), twoRows)},
      // Products that wrap in 32 bits to a small size.
      {"height wrapping", Concat(Header(16, 0x40000000, 4, 1, 1), twoRows)},
      {"planes wrapping", Concat(Header(8, 0x10000, 0x10000, 0xFFFF, 8), twoRows)},
      {"width times depth wrapping", Concat(Header(0x7FFFFFFF, 1, 4, 1, 32), twoRows)},
  };
  // Width and height start at -1 to show that GetMemBmpExt writes 0 to them for every malformed
  // block, and the reader gives no bitmap.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HGLOBAL block = MakeBlock(c.bytes);
    int width = -1, height = -1;
    GetMemBmpExt(block, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(ReadBmpFromMem(block, 0, -1), nullptr);
    GlobalFree(block);
  }

  // Null and dead handles.
  HGLOBAL dead = MakeBlock(Concat(Header(16, 2, 2, 1, 1), twoRows));
  // Freed here, so the loop below sees a handle that no longer names a block.
  GlobalFree(dead);
  for (HGLOBAL h : {static_cast<HGLOBAL>(nullptr), dead}) {
    int width = -1, height = -1;
    GetMemBmpExt(h, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(ReadBmpFromMem(h, 0, -1), nullptr);
  }
}

TEST(ReadBmpFromMem, SoundBlockOfTwoPlanesGivesNoBitmap) {
  // The block holds its rows, but bitmaps have one plane.
  HGLOBAL block = MakeBlock(Concat(Header(16, 1, 2, 2, 1), Bytes{1, 2, 3, 4}));
  // Sixteen 1-bit pixels at 2 bytes per row, times 2 planes, match the 4 bytes given, so the size
  // is reported even though the read then fails.
  int width = 0, height = 0;
  GetMemBmpExt(block, &width, &height);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 1);
  EXPECT_EQ(ReadBmpFromMem(block, 0, -1), nullptr);
  GlobalFree(block);
}

}  // namespace
